/*
 * Answers position queries on one camp's part of the map: its cells by index and points along its
 * lane by distance walked. The constructor precomputes segment vectors, rounded lengths and
 * running distances, FindMoveSegmentIndex searches them and GetOffsetPoint interpolates.
 */
#include "battle/CampMap.h"

#include <cmath>

namespace Quor {

CampMap::CampMap(const CampData& campData, const Host::Vector3& offset, float scale_)
    : data(campData), offsetPos(offset), scale(scale_) {
    for (std::size_t i = 0; i < data.cells.size(); ++i) {
        const int index = static_cast<int>(i);
        cells[index] = Cell{index, Engine::FVector2(data.cells[i].x, data.cells[i].y, offsetPos, scale)};
    }
    // Lane tables: lengths in single precision, rounded to the nearest integer, halves to even.
    int sum = 0;
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        if (i > 0) {
            const int dx = data.points[i].x - data.points[i - 1].x;
            const int dy = data.points[i].y - data.points[i - 1].y;
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            const int length = static_cast<int>(std::nearbyint(std::sqrt(fx * fx + fy * fy)));
            wayStepOriented.emplace_back(dx, dy);
            wayStepOrientedMagnitude.push_back(length);
            sum += length;
        }
        // One entry per point, the first being 0, while the segment tables have one entry fewer.
        // Points (0,0), (30,40), (30,100) give distances 0, 50, 110.
        wayStepDist.push_back(sum);
    }
}

Engine::FVector2 CampMap::GetPoint(int index) const {
    if (index < 0 || index >= static_cast<int>(data.points.size())) return Engine::FVector2(0, 0);
    return At(data.points[static_cast<std::size_t>(index)]);
}

int CampMap::FindMoveSegmentIndex(int moveDist, int& offsetDist) const {
    offsetDist = 0;
    if (moveDist <= 0) return 0;
    if (data.points.size() < 2) return -1;
    for (std::size_t i = 0; i + 1 < wayStepDist.size(); ++i) {
        // With distances 0, 50, 110, a moveDist of 70 gives segment 1 and offset 20. Exactly 50
        // still belongs to segment 0, with offset 50. Beyond 110 the result is -1.
        if (wayStepDist[i + 1] >= moveDist) {
            offsetDist = moveDist - wayStepDist[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CampMap::GetOffsetPoint(int offsetDist, Engine::FVector2& pos) const {
    int into = 0;
    const int index = FindMoveSegmentIndex(offsetDist, into);
    if (index < 0 || static_cast<std::size_t>(index) >= wayStepOriented.size()) {
        // Past the lane's end the position falls back to the first point, so callers must check
        // for -1.
        pos = GetPoint(0);
        return index < 0 ? -1 : index;
    }
    pos = GetPoint(index);
    const int length = wayStepOrientedMagnitude[static_cast<std::size_t>(index)];
    // Coinciding points make a segment of length 0, which must not be divided by.
    if (length != 0) {
        const float inv = 1.0f / static_cast<float>(length);
        const Engine::FVector2& v = wayStepOriented[static_cast<std::size_t>(index)];
        pos.x += static_cast<int>(std::nearbyint(inv * static_cast<float>(v.x) * static_cast<float>(into)));
        pos.y += static_cast<int>(std::nearbyint(inv * static_cast<float>(v.y) * static_cast<float>(into)));
    }
    return index;
}

const Cell* CampMap::GetCell(int index) const {
    auto it = cells.find(index);
    // Points into the map, so it is valid only until Dispose.
    return it == cells.end() ? nullptr : &it->second;
}

void CampMap::Dispose() {
    isDispose = true;
    cells.clear();
    wayStepDist.clear();
    wayStepOriented.clear();
    wayStepOrientedMagnitude.clear();
}

}  // namespace Quor
