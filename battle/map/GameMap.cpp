#include "battle/map/GameMap.h"

namespace Quor {

GameMap::GameMap(const MapData& mapData)
    : rows(mapData.row),
      columns(mapData.column),
      centerPos(static_cast<float>(mapData.mapPos.x) * 0.001f, static_cast<float>(mapData.mapPos.y) * 0.001f, 0.0f),
      mapName(mapData.mapName),
      campMapA(std::make_unique<CampMap>(mapData.campA)),
      campMapB(std::make_unique<CampMap>(mapData.campB)) {}

CampMap* GameMap::GetCampMap(MapCamp camp) const { return camp == MapCamp::A ? campMapA.get() : campMapB.get(); }

void GameMap::SetPointEffectEnable(MapCamp camp, bool enable) {
    if (isDispose) return;
    (camp == MapCamp::A ? pointEffectA : pointEffectB) = enable;
}

bool GameMap::IsPointEffectEnable(MapCamp camp) const { return camp == MapCamp::A ? pointEffectA : pointEffectB; }

void GameMap::Dispose() {
    if (isDispose) return;
    isDispose = true;
    campMapA->Dispose();
    campMapB->Dispose();
}

}  // namespace Quor
