/*
 * Loads a battle's sprite models from their bundles and feeds them to a renderer that lives from
 * Create to Dispose. Load does the work and caches by name; the preload calls use it directly,
 * while LoadModel, which serves the view models, also remembers failures. Models are handed out as
 * raw pointers that end with Dispose. Create begins with a Dispose, so models must be loaded after
 * it, not before.
 */
#include "presentation/BattleSprites.h"

#include "app/AssetBundleInfo.h"
#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "host/Camera.h"
#include "presentation/ActorRenderComponent.h"
#include "presentation/BattlePresentation.h"
#include "presentation/FrameAnimLoader.h"
#include "presentation/RenderLayer.h"

namespace Engine {

// Covers a battle that ended without Dispose; after one, a second run finds everything empty.
BattleSprites::~BattleSprites() { Dispose(); }

void BattleSprites::Create() {
    Dispose();
    Host::Camera* camera = nullptr;
    if (GameInstance::HasInstance())
        if (World* world = GameInstance::Instance()->GetWorld()) camera = world->MainCamera;
    if (!camera) camera = Host::Camera::main();
    if (!camera) {
        EngineLogger::LogError("No battle camera: the battle's sprites are not drawn");
        return;
    }
    // The renderer keeps this pointer until it is disposed, so the camera has to live at least
    // that long.
    renderer_ = std::make_unique<ClusterRenderManager>(&camera->renderCamera());
    renderer_->SetEnable(true);
    // The source captures this object, so Dispose has to take it back before the models go.
    Quor::ViewModels::SetSource([this](std::uint8_t type, std::string_view name) { return LoadModel(type, name); });
}

const FrameAnimComponent* BattleSprites::LoadModel(std::uint8_t type, std::string_view name) {
    // Failures are remembered by name without the type, so a name that failed as one type is
    // refused for the other as well until Dispose.
    if (name.empty() || failed_.contains(name)) return nullptr;
    const FrameAnimComponent* model = Load(type, name);
    if (!model) failed_.emplace(name);
    return model;
}

void BattleSprites::AddToLayer(std::string_view layer, std::string_view model) {
    // Looks only among loaded models and loads nothing itself; a model that was not preloaded is
    // skipped silently.
    const FrameAnimComponent* component = Model(model);
    if (!renderer_ || !component) return;
    for (int l = 0; l < RenderLayerCount; ++l)
        if (layer == RenderLayerName(l)) {
            renderer_->AddFrameAnimComponents(static_cast<RenderLayer>(l), {component});
            return;
        }
    EngineLogger::LogErrorFormat("No render layer {0}", layer);
}

std::string BattleSprites::LayerStatistics(std::string_view layer) const {
    if (!renderer_) return {};
    for (int l = 0; l < RenderLayerCount; ++l)
        if (layer == RenderLayerName(l)) return renderer_->GetRenderUnitInfo(static_cast<RenderLayer>(l));
    return {};
}

void BattleSprites::LateUpdate(float delta) {
    if (renderer_) renderer_->LateUpdate(delta);
}

void BattleSprites::Dispose() {
    // The source is set only when Create made a renderer, so without one there is nothing to take
    // back. It goes first, so no view model can ask for a model while they are being deleted.
    if (renderer_) Quor::ViewModels::SetSource(nullptr);
    failed_.clear();
    if (renderer_) renderer_->Dispose();
    renderer_.reset();
    models_.clear();
    monsterIcons.clear();
    // Bundles are released last, after the renderer and the models built from them are gone.
    if (ResourceManager* rm = ResourceManager::Instance)
        for (const std::string& bundle : loadedBundles_) rm->ClearModel(bundle);
    loadedBundles_.clear();
}

const FrameAnimComponent* BattleSprites::Model(std::string_view name) const {
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : it->second.get();
}

const FrameAnimComponent* BattleSprites::Load(std::uint8_t type, std::string_view name) {
    // The type matters only for the first load; later requests find the model by name alone.
    if (const FrameAnimComponent* loaded = Model(name)) return loaded;
    ResourceManager* rm = ResourceManager::Instance;
    if (!rm || name.empty()) return nullptr;
    const std::string model(name);
    auto prefab = std::dynamic_pointer_cast<Host::Prefab>(rm->SyncLoadModel(type, model));
    const std::string bundle = ResourceManager::GetAssetBundleName(type, model);
    // Noted as soon as the prefab arrives, so Dispose releases the bundle even when building the
    // component fails below.
    if (prefab) loadedBundles_.push_back(bundle);
    auto info = AssetBundleCache::GetBundleCache(bundle);
    if (!prefab || !info || !info->assetBundle) return nullptr;
    std::string error;
    auto component = FrameAnimLoader::FromBundle(*prefab, *info->assetBundle, &error);
    if (!component) {
        EngineLogger::LogErrorFormat("Sprite model {0} not loaded: {1}", model, error);
        return nullptr;
    }
    return models_.emplace(model, std::move(component)).first->second.get();
}

bool BattleSprites::LoadHeroModel(std::string_view skin) { return Load(MODEL_LOAD_TYPE_CHARACTER, skin) != nullptr; }

bool BattleSprites::LoadMonsterAtlas(std::string_view atlas) {
    return Load(MODEL_LOAD_TYPE_CHARACTER, atlas) != nullptr;
}

bool BattleSprites::LoadEffectAtlas(std::string_view atlas) { return Load(MODEL_LOAD_TYPE_EFFECT, atlas) != nullptr; }

bool BattleSprites::LoadHudPackage() { return presentation_.LoadHudPackage(); }

bool BattleSprites::LoadBossIcons() {
    const FrameAnimComponent* temp = Load(MODEL_LOAD_TYPE_CHARACTER, "HeroTemp");
    if (!temp) return false;
    // Only the sequence named "b" holds the icons. If two keyframes have sprites of the same name,
    // the later one replaces the earlier.
    for (const AnimStruct& anim : temp->anims)
        if (anim.name == "b")
            for (const auto& sprite : anim.keyframes) monsterIcons.insert_or_assign(sprite->name, sprite);
    return true;
}

std::shared_ptr<const Host::Sprite> BattleSprites::MonsterIcon(std::string_view name) const {
    auto it = monsterIcons.find(name);
    return it == monsterIcons.end() ? nullptr : it->second;
}

}  // namespace Engine
