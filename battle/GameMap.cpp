/*
 * Holds the two camps' maps and a point effect switch for each. Both maps are built at the default
 * offset and scale and are owned here, so pointers from GetCampMap last no longer than this
 * object.
 */
#include "battle/GameMap.h"

#include "engine/battleworld/FVector2.h"

namespace Quor {

GameMap::GameMap(const MapData& mapData)
    : rows(mapData.rows),
      columns(mapData.columns),
      centerPos(static_cast<float>(mapData.mapPos.x) * Engine::FVector2::SCALE_NUM,
                static_cast<float>(mapData.mapPos.y) * Engine::FVector2::SCALE_NUM, 0.0f),
      campMapA(std::make_unique<CampMap>(mapData.campA)),
      campMapB(std::make_unique<CampMap>(mapData.campB)) {}

// A value other than A selects B.
CampMap* GameMap::GetCampMap(MapCamp camp) const { return camp == MapCamp::A ? campMapA.get() : campMapB.get(); }

void GameMap::SetPointEffectEnable(MapCamp camp, bool enable) {
    // After Dispose the switches keep their last values.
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
