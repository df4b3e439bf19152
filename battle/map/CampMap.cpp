#include "battle/map/CampMap.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Quor {

namespace {

using Engine::RoundToInt;

int Saturate(std::int64_t v) { return static_cast<int>(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v)); }

}  // namespace

CampMap::CampMap(const CampData& campData, const Host::Vector3& offset, float scale_)
    : data(campData), offsetPos(offset), scale(scale_) {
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
        wayStepDist.push_back(Saturate(total));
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

int CampMap::FindMoveSegmentIndex(int moveDist, int& offsetDist) const {
    offsetDist = 0;
    if (data.points.size() < 2) return -1;
    if (moveDist <= 0) return 0;
    for (std::size_t i = 0; i + 1 < wayStepDist.size(); ++i) {
        if (wayStepDist[i + 1] >= moveDist) {
            offsetDist = moveDist - wayStepDist[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CampMap::GetOffsetPoint(int offsetDist, Engine::FVector2& pos) const {
    int offset = 0;
    const int i = FindMoveSegmentIndex(offsetDist, offset);
    if (i < 0) {
        pos = GetPoint(0);
        return -1;
    }
    pos = GetPoint(i);
    const int length = wayStepOrientedMagnitude[static_cast<std::size_t>(i)];
    if (length == 0) return i;  // a zero-length segment moves nothing
    const Engine::FVector2& v = wayStepOriented[static_cast<std::size_t>(i)];
    const float inv = 1.0f / static_cast<float>(length);
    pos.x = Saturate(static_cast<std::int64_t>(pos.x) + RoundToInt(inv * static_cast<float>(v.x) * offset));
    pos.y = Saturate(static_cast<std::int64_t>(pos.y) + RoundToInt(inv * static_cast<float>(v.y) * offset));
    return i;
}

void CampMap::Dispose() {
    isDispose = true;
    data = CampData{};
    cells.clear();
    wayStepDist.clear();
    wayStepOriented.clear();
    wayStepOrientedMagnitude.clear();
}

}  // namespace Quor
