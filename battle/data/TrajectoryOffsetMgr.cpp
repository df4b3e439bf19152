/*
 * Answers offset requests from a per-skin cache, filling an entry from the configuration row on
 * the first request for that skin. The eight facings are unpacked together, so later requests for
 * any facing need only the map lookup.
 */
#include "battle/data/TrajectoryOffsetMgr.h"

#include "config/StaticConfigUtil.h"
#include "util/MainThread.h"

namespace {

Host::Vector3 FirstTwo(const google::protobuf::RepeatedField<float>& values) {
    return {values.size() > 0 ? values.Get(0) : 0.0f, values.size() > 1 ? values.Get(1) : 0.0f, 0.0f};
}

}  // namespace

TrajOffsetInfo::TrajOffsetInfo(const Config::ConfigTrajectoryOffsetUnit& row) {
    offsets[0] = FirstTwo(row.offset1());
    offsets[1] = FirstTwo(row.offset2());
    offsets[2] = FirstTwo(row.offset3());
    offsets[3] = FirstTwo(row.offset4());
    offsets[4] = FirstTwo(row.offset5());
    offsets[5] = FirstTwo(row.offset6());
    offsets[6] = FirstTwo(row.offset7());
    offsets[7] = FirstTwo(row.offset8());
}

bool TrajectoryOffsetMgr::GetTrajInfo(std::string_view heroSkin, int lookAtDir, Host::Vector3& offset) {
    QUOR_ASSERT_MAIN_THREAD("TrajectoryOffsetMgr::GetTrajInfo");
    offset = Host::Vector3::zero();
    // The map's transparent comparison takes the string view directly; a string is built only when
    // a new entry is stored.
    auto it = offsetPosMap.find(heroSkin);
    if (it == offsetPosMap.end()) {
        const auto* row = StaticConfigUtil::GetTrajectoryOffset(heroSkin);
        if (!row) return false;
        it = offsetPosMap.emplace(std::string(heroSkin), TrajOffsetInfo(*row)).first;
    }
    // Checked after the cache step, so a facing out of range still loads and keeps the skin's row.
    if (lookAtDir < 0 || lookAtDir >= static_cast<int>(it->second.offsets.size())) return false;
    offset = it->second.offsets[static_cast<std::size_t>(lookAtDir)];
    return true;
}

void TrajectoryOffsetMgr::Dispose() {
    offsetPosMap.clear();
    Util::TSingleton<TrajectoryOffsetMgr>::Dispose();
}
