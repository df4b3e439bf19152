#include "battle/CampMap.h"

namespace Quor {

CampMap::CampMap(const CampData& campData, const Host::Vector3& offset, float scale_)
    : data(campData), offsetPos(offset), scale(scale_) {
    for (std::size_t i = 0; i < data.cells.size(); ++i) {
        const int index = static_cast<int>(i);
        cells[index] = Cell{index, Engine::FVector2(data.cells[i].x, data.cells[i].y, offsetPos, scale)};
    }
}

const Cell* CampMap::GetCell(int index) const {
    auto it = cells.find(index);
    return it == cells.end() ? nullptr : &it->second;
}

void CampMap::Dispose() {
    isDispose = true;
    cells.clear();
}

}  // namespace Quor
