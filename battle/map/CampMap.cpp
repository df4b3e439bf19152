/*
 * Turns a lane's points into cumulative distances and per-segment steps once, at construction, so
 * that placing a walker takes only a short segment search and one multiplication per axis.
 * FindMoveSegmentIndex and GetOffsetPoint share that search and check the range before calling it.
 * Dispose empties the tables, after which the lane lookups act as on a lane without points.
 */
#include "battle/map/CampMap.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Quor {

namespace {

using Engine::RoundToInt;

int Saturate(std::int64_t v) { return static_cast<int>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v)); }

}  // namespace

// Points (0,0), (300,400), (300,1000) give lengths 500 and 600, cumulative distances 0, 500, 1100,
// and steps of about (0.6, 0.8) and (0, 1) per unit walked.
CampMap::CampMap(const CampData& campData, const Host::Vector3& offset, float scale_)
    : data(campData), offsetPos(offset), scale(scale_) {
    // A cell's index is its position in the terrain record, so the keys run from 0 without gaps.
    for (std::size_t i = 0; i < data.cells.size(); ++i) {
        const int index = static_cast<int>(i);
        cells[index] = Cell{index, At(data.cells[i])};
    }
    wayStepDist.reserve(data.points.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        if (i > 0) {
            // Differences and squares in 64 bits and floats: no coordinate can overflow them.
            const std::int64_t dx = static_cast<std::int64_t>(data.points[i].x) - data.points[i - 1].x;
            const std::int64_t dy = static_cast<std::int64_t>(data.points[i].y) - data.points[i - 1].y;
            const float fx = static_cast<float>(dx);
            const float fy = static_cast<float>(dy);
            const int length = RoundToInt(std::sqrt(fx * fx + fy * fy));
            wayStepOriented.emplace_back(Saturate(dx), Saturate(dy));
            wayStepOrientedMagnitude.push_back(length);
            total += length;
        }
        // There is one distance per point, starting with 0 for the first, while directions and
        // lengths have one entry fewer. Saturating the sum keeps the distances from ever
        // decreasing, which the segment search relies on.
        wayStepDist.push_back(Saturate(total));
    }
    if (data.points.size() >= 2) {
        segments.reserve(data.points.size() - 1);
        for (std::size_t i = 0; i + 1 < data.points.size(); ++i) {
            const int length = wayStepOrientedMagnitude[i];
            // The same product, in the same order, as scaling the direction by 1 / length at each call.
            const float inv = length == 0 ? 0.0f : 1.0f / static_cast<float>(length);
            segments.push_back({wayStepDist[i], data.points[i].x, data.points[i].y,
                                inv * static_cast<float>(wayStepOriented[i].x),
                                inv * static_cast<float>(wayStepOriented[i].y)});
        }
        // The lane's end closes the last segment.
        segments.push_back({wayStepDist.back(), data.points.back().x, data.points.back().y, 0.0f, 0.0f});
    }
}

const Cell* CampMap::GetCell(int index) const {
    const auto it = cells.find(index);
    return it == cells.end() ? nullptr : &it->second;
}

Engine::FVector2 CampMap::GetPoint(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= data.points.size()) return Engine::FVector2(0, 0);
    return At(data.points[static_cast<std::size_t>(index)]);
}

Host::Vector3 CampMap::PointVector3(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= data.points.size()) return Host::Vector3{};
    const MVector2& p = data.points[static_cast<std::size_t>(index)];
    return Engine::FVector2(p.x, p.y).ToVector3();
}

// Needs at least two entries in segments and a distance above 0 and within the lane. Within these
// limits the hint changes only the number of steps, not the result.
inline int CampMap::SegmentOf(int moveDist, int hint) const {
    // The first segment whose end reaches the distance; the ends never decrease along the lane.
    const int last = static_cast<int>(segments.size()) - 2;
    // The last entry only marks the lane's end, so the highest real segment is two below the size.
    int i = hint < 0 ? 0 : (hint > last ? last : hint);
    const Segment* s = segments.data();
    // Going back stops at segment 0 at the latest, and going forward stops at the closing entry,
    // whose distance is not below moveDist. A distance equal to a segment's start belongs to the
    // segment before it: with starts 0, 500, 1100, distance 500 gives segment 0.
    if (s[i].startDist >= moveDist) {
        while (i > 0 && s[i].startDist >= moveDist) --i;
    } else {
        while (s[i + 1].startDist < moveDist) ++i;
    }
    return i;
}

int CampMap::FindMoveSegmentIndex(int moveDist, int& offsetDist) const {
    offsetDist = 0;
    if (segments.empty()) return -1;
    if (moveDist <= 0) return 0;
    if (moveDist > segments.back().startDist) return -1;
    const int i = SegmentOf(moveDist, 0);
    // With starts 0, 500, 1100, distance 800 gives segment 1 and 300 walked into it.
    offsetDist = moveDist - segments[static_cast<std::size_t>(i)].startDist;
    return i;
}

int CampMap::GetOffsetPoint(int offsetDist, Engine::FVector2& pos, int hint) const {
    pos.offsetPos = offsetPos;
    pos.scale = scale;
    const std::size_t count = segments.size();
    if (count != 0 && offsetDist > 0 && offsetDist <= segments[count - 1].startDist) [[likely]] {
        // Inside the lane: the segment the walker stood on, or one of its neighbours.
        const int i = SegmentOf(offsetDist, hint);
        const Segment& s = segments[static_cast<std::size_t>(i)];
        // Measured from the segment's start rather than from the walker's last position, so
        // rounding does not add up from move to move. At distance 800 on a segment that starts at
        // 500 in (300,400) with step (0,1), the result is (300,700).
        const float walked = static_cast<float>(offsetDist - s.startDist);
        // A zero-length segment has no direction: it moves nothing.
        pos.x = Saturate(static_cast<std::int64_t>(s.x) + RoundToInt(s.stepX * walked));
        pos.y = Saturate(static_cast<std::int64_t>(s.y) + RoundToInt(s.stepY * walked));
        return i;
    }
    if (count != 0 && offsetDist <= 0) {
        pos.x = segments[0].x;
        pos.y = segments[0].y;
        return 0;
    }
    // Past the lane's end, or a lane of fewer than two points.
    if (data.points.empty()) {
        // Replaces the whole vector, so the board's offset and scale set above are dropped too.
        pos = Engine::FVector2(0, 0);
    } else {
        pos.x = data.points[0].x;
        pos.y = data.points[0].y;
    }
    return -1;
}

void CampMap::Dispose() {
    isDispose = true;
    data = CampData{};
    cells.clear();
    wayStepDist.clear();
    wayStepOriented.clear();
    wayStepOrientedMagnitude.clear();
    segments.clear();
}

}  // namespace Quor
