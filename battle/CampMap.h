#pragma once
// The map of one camp, built from its terrain camp data: its hero cells, each a battle position with the
// board's display offset and scale.
#include "battle/MapData.h"
#include "engine/battleworld/FVector2.h"
#include "host/Math.h"

#include <map>
#include <vector>

namespace Quor {

// One hero cell.
struct Cell {
    int Index = 0;
    Engine::FVector2 Pos;
};

class CampMap {
public:
    explicit CampMap(const CampData& campData, const Host::Vector3& offset = {}, float scale = 1.0f);
    CampMap(const CampMap&) = delete;
    CampMap& operator=(const CampMap&) = delete;

    // The terrain camp data the camp map was built from.
    const CampData& Data() const { return data; }
    // The cell of that index, or null.
    const Cell* GetCell(int index) const;
    int CellCount() const { return static_cast<int>(cells.size()); }

    // The lane's length: the last cumulative distance, 0 without points.
    int TotalDist() const { return wayStepDist.empty() ? 0 : wayStepDist.back(); }
    // Lane point `index` with this board's offset and scale; (0, 0) plain outside the points.
    Engine::FVector2 GetPoint(int index) const;
    // The segment holding a walked distance and the distance walked into it; -1 past the lane's end
    // or on a lane of fewer than two points.
    int FindMoveSegmentIndex(int moveDist, int& offsetDist) const;
    // The position at a walked distance; the segment index, or -1 with lane point 0.
    int GetOffsetPoint(int offsetDist, Engine::FVector2& pos) const;
    Engine::FVector2 SuperPoint() const { return At(data.superPoint); }
    Engine::FVector2 CenterPoint() const { return At(data.centerPoint); }
    void Dispose();
    bool IsDispose() const { return isDispose; }

private:
    Engine::FVector2 At(const MVector2& p) const { return Engine::FVector2(p.x, p.y, offsetPos, scale); }

    CampData data;
    Host::Vector3 offsetPos;
    float scale;
    std::map<int, Cell> cells;
    std::vector<int> wayStepDist;                   // cumulative distance at each lane point
    std::vector<Engine::FVector2> wayStepOriented;  // segment i: point i+1 minus point i
    std::vector<int> wayStepOrientedMagnitude;      // segment i's length
    bool isDispose = false;
};

}  // namespace Quor
