#pragma once
// The battle map: rows and columns, boards A (own side) and B (opponent side) and the map's centre.
#include "battle/map/CampMap.h"
#include "battle/map/MapData.h"
#include "host/Math.h"

#include <memory>
#include <string>

namespace Host {
class Transform;
struct Sprite;
}  // namespace Host

namespace Quor {

enum class MapCamp : int { A = 0, B = 1 };

class GameMap {
public:
    explicit GameMap(const MapData& mapData);
    GameMap(const GameMap&) = delete;
    GameMap& operator=(const GameMap&) = delete;

    int Rows() const { return rows; }
    int Columns() const { return columns; }
    int TotalCellCount() const { return rows * columns; }
    // The map's centre in world units.
    const Host::Vector3& CenterPos() const { return centerPos; }
    // The name of the map's scene model.
    const std::string& MapName() const { return mapName; }
    // Camp map A for A, B for B.
    CampMap* GetCampMap(MapCamp camp) const;
    // The sprite of the map's background, or null while the map has no scene object.
    Host::Sprite* GetMapSprite() const { return nullptr; }
    // The transform of the map's scene object, or null while it has none.
    Host::Transform* MapTransform() const { return nullptr; }
    void SetPointEffectEnable(MapCamp camp, bool enable);
    bool IsPointEffectEnable(MapCamp camp) const;
    // Disposes both camp maps.
    void Dispose();
    bool IsDispose() const { return isDispose; }

private:
    int rows;
    int columns;
    Host::Vector3 centerPos;
    std::string mapName;
    std::unique_ptr<CampMap> campMapA;
    std::unique_ptr<CampMap> campMapB;
    bool pointEffectA = true;
    bool pointEffectB = true;
    bool isDispose = false;
};

}  // namespace Quor
