#pragma once
// Where a hero's projectiles start, per hero skin and facing: an offset from the hero's position.
// Rows are read once per skin and cached; skins without a row are looked up again. Main thread only.
#include "host/Math.h"
#include "util/TSingleton.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace Config {
class ConfigTrajectoryOffsetUnit;
}

struct TrajOffsetInfo {
    // Entry i from the first two values of the row's list Offset<i+1>; a missing value counts 0.
    explicit TrajOffsetInfo(const Config::ConfigTrajectoryOffsetUnit& row);
    std::array<Host::Vector3, 8> offsets{};
};

class TrajectoryOffsetMgr : public Util::TSingleton<TrajectoryOffsetMgr> {
public:
    void Init() override { offsetPosMap.clear(); }
    // False (offset zero) when the skin has no row or the facing is outside 0..7.
    bool GetTrajInfo(std::string_view heroSkin, int lookAtDir, Host::Vector3& offset);
    void Dispose() override;

private:
    friend class Util::TSingleton<TrajectoryOffsetMgr>;
    TrajectoryOffsetMgr() = default;

    std::map<std::string, TrajOffsetInfo, std::less<>> offsetPosMap;
};
