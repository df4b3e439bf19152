#pragma once
// The battle map: rows and columns, boards A (own side) and B (opponent side) and the map's centre.
#include "battle/map/CampMap.h"
#include "battle/map/MapData.h"
#include "host/Math.h"
#include "host/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace Host {
class GameObject;
class SpriteRenderer;
class SpriteSet;
class Transform;
struct Sprite;
}  // namespace Host

namespace Quor {

enum class MapCamp : int { A = 0, B = 1 };

class GameMap {
public:
    // Builds both boards and instantiates the map's scene model (the resource manager's terrain model
    // named `mapName`) at the world origin; without a resource manager or model there is none.
    explicit GameMap(const MapData& mapData);
    ~GameMap();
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
    // The sprite of the model's "CampBg", or null.
    Host::Sprite* GetMapSprite() const { return mapSprite; }
    // The transform of the map's scene object, or null while it has none.
    Host::Transform* MapTransform() const;
    // Shows or hides the lane markers "1" and "4" under "MapGrid/CampA|CampB/Points"; a missing
    // transform changes nothing.
    void SetPointEffectEnable(MapCamp camp, bool enable);
    bool IsPointEffectEnable(MapCamp camp) const;
    // Disposes both camp maps and destroys the map's scene object.
    void Dispose();
    bool IsDispose() const { return isDispose; }

    Host::GameObject* Map = nullptr;          // the instantiated map model (see MapTransform)
    Host::SpriteRenderer* BossImg = nullptr;  // "CampBg/ImgBoss", if present
    Host::GameObject* BossText = nullptr;     // "TextBoss" under the boss image, if present

private:
    void LoadModel();
    // The sprite a prefab component names ("set/sprite") from the model's bundle, or null.
    const Host::Sprite* FindSprite(Host::GameObject& object);
    // A sprite renderer showing that object's sprite, or null when it names none.
    Host::SpriteRenderer* AttachSprite(Host::GameObject& object, bool opaque);

    int rows;
    int columns;
    Host::Vector3 centerPos;
    std::string mapName;
    std::unique_ptr<CampMap> campMapA;
    std::unique_ptr<CampMap> campMapB;
    bool pointEffectA = true;
    bool pointEffectB = true;
    bool isDispose = false;
    Host::Ref<Host::GameObject> mapRef;  // null once a scene change has freed the model
    std::string bundleName;              // the model's bundle, held while the map lives
    std::vector<std::shared_ptr<const Host::SpriteSet>> spriteSets;
    Host::Sprite* mapSprite = nullptr;
};

}  // namespace Quor
