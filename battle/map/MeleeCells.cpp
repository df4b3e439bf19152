#include "battle/map/MeleeCells.h"

namespace Quor {

MeleeCells::MeleeCells(Host::Transform* parent_, Host::Camera* camera_) : parent(parent_), camera(camera_) {}

void MeleeCells::InitCellCount(CellStyle style, int count) { cellCounts[style] = count; }

int MeleeCells::CellCount(CellStyle style) const {
    auto it = cellCounts.find(style);
    return it == cellCounts.end() ? 0 : it->second;
}

void MeleeCells::CreateMiniCampMap(const CampData& /*data*/) {
    // No cells exist without the board's scene object, so there is nothing to build yet.
}

CampMap* MeleeCells::GetMiniCampMap(int camp) const {
    auto it = miniCampMaps.find(camp);
    return it == miniCampMaps.end() ? nullptr : it->second.get();
}

void MeleeCells::Update(float /*delta*/) {}

}  // namespace Quor
