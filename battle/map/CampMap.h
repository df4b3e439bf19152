#pragma once
// One board of the battle map: its hero cells and its lane, a polyline measured in distance walked.
// Every position it gives carries the board's display offset and scale.
#include "battle/map/MapData.h"
#include "engine/battleworld/FVector2.h"
#include "host/Math.h"

#include <map>
#include <vector>

namespace Quor {

struct Cell {
    int Index = 0;
    Engine::FVector2 Pos;
};

class CampMap {
public:
    explicit CampMap(const CampData& campData, const Host::Vector3& offset = {}, float scale = 1.0f);
    CampMap(const CampMap&) = delete;
    CampMap& operator=(const CampMap&) = delete;

    // The terrain record the board was built from.
    const CampData& Data() const { return data; }
    const Host::Vector3& OffsetPos() const { return offsetPos; }
    float Scale() const { return scale; }

    // The lane's length: the last cumulative distance, 0 without points.
    int TotalDist() const { return wayStepDist.empty() ? 0 : wayStepDist.back(); }
    // The lane's segments: one fewer than its points, 0 for fewer than two.
    int SegmentCount() const { return segments.empty() ? 0 : static_cast<int>(segments.size()) - 1; }
    const std::vector<int>& WayStepDist() const { return wayStepDist; }
    const std::vector<Engine::FVector2>& WayStepOriented() const { return wayStepOriented; }
    const std::vector<int>& WayStepOrientedMagnitude() const { return wayStepOrientedMagnitude; }
    const std::map<int, Cell>& Cells() const { return cells; }

    // The cell of an index, or null.
    const Cell* GetCell(int index) const;
    int CellCount() const { return static_cast<int>(cells.size()); }
    // Lane point `index` with this board's offset and scale; (0, 0) plain outside the points.
    Engine::FVector2 GetPoint(int index) const;
    // Lane point `index` in world units, without offset or scale.
    Host::Vector3 PointVector3(int index) const;
    // The segment holding a walked distance and the distance walked into it; -1 past the lane's end
    // or on a lane of fewer than two points.
    int FindMoveSegmentIndex(int moveDist, int& offsetDist) const;
    // The position at a walked distance; the segment index, or -1 with lane point 0. `hint` is a segment
    // the walk was last in (any value will do): the search starts there, so a walker that moves on by a
    // little finds its segment at once.
    int GetOffsetPoint(int offsetDist, Engine::FVector2& pos, int hint = 0) const;
    Engine::FVector2 SuperPoint() const { return At(data.superPoint); }
    Engine::FVector2 CenterPoint() const { return At(data.centerPoint); }

    // Forgets data, cells and lane tables.
    void Dispose();
    bool IsDispose() const { return isDispose; }

private:
    Engine::FVector2 At(const MVector2& p) const { return Engine::FVector2(p.x, p.y, offsetPos, scale); }
    // The segment holding a walked distance > 0 and at most the lane's length, searched from `hint`;
    // inlined into the placement every move line makes.
    [[gnu::always_inline]] inline int SegmentOf(int moveDist, int hint) const;

    // What placing a walker needs of a segment, side by side: its start point and cumulative distance,
    // and its direction over its length (0 for a zero-length segment), which the position scales by the
    // distance walked into it.
    struct Segment {
        int startDist;
        int x, y;
        float stepX, stepY;
    };

    CampData data;
    Host::Vector3 offsetPos;
    float scale;
    std::map<int, Cell> cells;
    std::vector<int> wayStepDist;
    std::vector<Engine::FVector2> wayStepOriented;
    std::vector<int> wayStepOrientedMagnitude;
    std::vector<Segment> segments;
    bool isDispose = false;
};

}  // namespace Quor
