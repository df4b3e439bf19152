/*
 * Owns the two boards of a battle map together with the terrain model that shows them.
 * Construction builds the boards first and then loads the model, giving sprites to the ground, the
 * boss image and the point markers. The boards work without a model: when loading fails, the
 * display members stay empty and the marker switches only record their state. Dispose gives
 * everything back once, and the destructor calls it if nobody has.
 */
#include "battle/map/GameMap.h"

#include "app/AssetBundleInfo.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Sprite.h"
#include "host/Transform.h"

#include <nlohmann/json.hpp>

namespace Quor {

// The map position comes in thousandths of a world unit: 2500 becomes 2.5. The boards take the
// default offset and scale.
GameMap::GameMap(const MapData& mapData)
    : rows(mapData.row),
      columns(mapData.column),
      centerPos(static_cast<float>(mapData.mapPos.x) * 0.001f, static_cast<float>(mapData.mapPos.y) * 0.001f, 0.0f),
      mapName(mapData.mapName),
      campMapA(std::make_unique<CampMap>(mapData.campA)),
      campMapB(std::make_unique<CampMap>(mapData.campB)) {
    LoadModel();
}

GameMap::~GameMap() {
    if (!isDispose) Dispose();
}

void GameMap::LoadModel() {
    Engine::ResourceManager* rm = Engine::ResourceManager::Instance;
    if (!rm || mapName.empty()) return;
    auto prefab = std::dynamic_pointer_cast<Host::Prefab>(rm->SyncLoadModel(Engine::MODEL_LOAD_TYPE_TERRAIN, mapName));
    // Stored before the prefab is checked: FindSprite needs the name to reach the bundle, and
    // Dispose needs it to hand the model back even when no prefab came out.
    bundleName = Engine::ResourceManager::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_TERRAIN, mapName);
    if (!prefab) return;
    Map = prefab->Instantiate();
    mapRef = Map;
    Map->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    // The ground is opaque: it draws before the battle's sprites; the markers and the boss image
    // draw over the ground in the same pass, still under the sprites.
    if (Host::Transform* bg = Map->transform()->Find("CampBg")) {
        AttachSprite(*bg->gameObject(), true);
        // Looked up a second time because AttachSprite returns the renderer, not the sprite. The
        // ground's sprite set is therefore held twice until Dispose.
        if (const Host::Sprite* sprite = FindSprite(*bg->gameObject())) mapSprite = const_cast<Host::Sprite*>(sprite);
    }
    if (Host::Transform* img = Map->transform()->Find("CampBg/ImgBoss")) {
        // Null when the image has no usable sprite; the text object below it is looked up
        // regardless.
        BossImg = AttachSprite(*img->gameObject(), false);
        if (Host::Transform* text = img->Find("TextBoss")) BossText = text->gameObject();
    }
    for (const char* camp : {"MapGrid/CampA/Points", "MapGrid/CampB/Points"})
        if (Host::Transform* points = Map->transform()->Find(camp))
            for (int i = 0; i < points->childCount(); ++i) AttachSprite(*points->GetChild(i)->gameObject(), false);
}

// Resolves the sprite named in an object's prefab data. An object without a SpriteRenderer entry
// gives null silently, while a named sprite that cannot be found is logged.
const Host::Sprite* GameMap::FindSprite(Host::GameObject& object) {
    auto* list = object.GetComponent<Host::PrefabComponents>();
    const Host::PrefabComponent* component = list ? list->Find("SpriteRenderer") : nullptr;
    if (!component) return nullptr;
    // With exceptions switched off, malformed text gives a value that is not an object. The path
    // then stays empty, has no slash and ends in the logged failure below.
    const auto properties = nlohmann::json::parse(component->properties, nullptr, false);
    const std::string path = properties.is_object() ? properties.value("sprite", "") : "";
    const std::size_t slash = path.find('/');
    auto info = Engine::AssetBundleCache::GetBundleCache(bundleName);
    if (slash == std::string::npos || !info || !info->assetBundle) {
        Engine::EngineLogger::LogErrorFormat("map sprite {0} of {1} not found", path, object.name());
        return nullptr;
    }
    // The first slash separates the set from the sprite: "a/b/c" loads set "a" and looks for "b/c"
    // in it.
    auto set = info->assetBundle->LoadAsset<Host::SpriteSet>(path.substr(0, slash));
    const Host::Sprite* sprite = set ? set->Find(path.substr(slash + 1)) : nullptr;
    if (!sprite || !sprite->texture) {
        Engine::EngineLogger::LogErrorFormat("map sprite {0} of {1} not found", path, object.name());
        return nullptr;
    }
    // The set is held until Dispose because the returned sprite comes out of it.
    spriteSets.push_back(set);
    return sprite;
}

Host::SpriteRenderer* GameMap::AttachSprite(Host::GameObject& object, bool opaque) {
    const Host::Sprite* sprite = FindSprite(object);
    // Checked before the component is added, so an object without a sprite gets no empty renderer.
    if (!sprite) return nullptr;
    auto* renderer = object.AddComponent<Host::SpriteRenderer>();
    renderer->sprite = sprite->texture;
    renderer->pixelsPerUnit = sprite->pixelsPerUnit;
    if (opaque) {
        renderer->sharedMaterial->renderQueue = Host::RenderQueue::Geometry;
        renderer->sharedMaterial->blendMode = Host::BlendMode::Opaque;
    } else {
        renderer->sharedMaterial->renderQueue = Host::RenderQueue::AlphaTest;
    }
    return renderer;
}

// Null without a model, after Dispose and while the map object is being destroyed, so callers must
// check the result.
Host::Transform* GameMap::MapTransform() const {
    Host::GameObject* map = mapRef.Get();
    return map && !map->IsDestroying() ? map->transform() : nullptr;
}

CampMap* GameMap::GetCampMap(MapCamp camp) const { return camp == MapCamp::A ? campMapA.get() : campMapB.get(); }

// The flag is stored before the model is looked up, so IsPointEffectEnable reports the requested
// state even when there is nothing to show. After Dispose the call changes nothing.
void GameMap::SetPointEffectEnable(MapCamp camp, bool enable) {
    if (isDispose) return;
    (camp == MapCamp::A ? pointEffectA : pointEffectB) = enable;
    Host::Transform* root = MapTransform();
    if (!root) return;
    Host::Transform* points = root->Find(camp == MapCamp::A ? "MapGrid/CampA/Points" : "MapGrid/CampB/Points");
    if (!points) return;
    // Only the markers named "1" and "4" are switched; the other points keep their state.
    for (const char* marker : {"1", "4"})
        if (Host::Transform* t = points->Find(marker)) t->gameObject()->SetActive(enable);
}

bool GameMap::IsPointEffectEnable(MapCamp camp) const { return camp == MapCamp::A ? pointEffectA : pointEffectB; }

void GameMap::Dispose() {
    if (isDispose) return;
    isDispose = true;
    // The boards are emptied but not freed, so pointers from GetCampMap stay valid until the map
    // itself is destroyed.
    campMapA->Dispose();
    campMapB->Dispose();
    // The instance goes first, then the sprite sets, and only then is the bundle they came from
    // passed to ClearModel.
    Host::GameObject::Destroy(mapRef.Get());
    mapRef.Reset();
    Map = nullptr;
    BossImg = nullptr;
    BossText = nullptr;
    mapSprite = nullptr;
    spriteSets.clear();
    if (!bundleName.empty())
        if (Engine::ResourceManager* rm = Engine::ResourceManager::Instance) rm->ClearModel(bundleName);
    bundleName.clear();
}

}  // namespace Quor
