/*
 * Adapts the HUD canvases, the post-process chain and the camera scaler to the ports that a battle
 * scene drives. Fill hands out port objects owned here, so they must not be used after this object
 * is gone. The first HUD update or text loads the HUD package, and the three HUD pools share one
 * flag for that. Window events take the other direction, from the program to the running battle's
 * heroes and then to the melee board.
 */
#include "presentation/BattlePresentation.h"

#include "app/AssetBundleInfo.h"
#include "app/ResourceManager.h"
#include "battle/actors/HeroCollection.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/World.h"
#include "gui/GRoot.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Transform.h"
#include "presentation/HUDElements.h"
#include "presentation/MonsterHUDComponent.h"
#include "presentation/PostProcessChain.h"

#include <algorithm>

namespace Engine {

// One form serves all three canvases: the kind selects the canvas singleton, and the owner holds
// the load flag they share.
struct BattlePresentation::HudPool final : Quor::IScenePool {
    enum class Kind { Text, Progress, Image };
    HudPool(BattlePresentation& owner_, Kind kind_) : owner(owner_), kind(kind_) {}
    void Update(float delta) override {
        // Whichever pool updates first loads the package for all three. The flag is set even when
        // the load fails, so a failure is not repeated every frame.
        if (!owner.hudLoaded_) owner.LoadHudPackage();
        switch (kind) {
            case Kind::Text: HUDTextCanvas::Instance()->Update(delta); break;
            case Kind::Progress: HUDProgressCanvas::Instance()->Update(delta); break;
            case Kind::Image: HUDImageCanvas::Instance()->Update(delta); break;
        }
    }
    void Dispose() override {
        switch (kind) {
            case Kind::Text: HUDTextCanvas::Instance()->Dispose(); break;
            case Kind::Progress: HUDProgressCanvas::Instance()->Dispose(); break;
            case Kind::Image:
                // The battle's idle state icons go with its image canvas.
                Quor::StateHUDPool::Instance().Dispose();
                HUDImageCanvas::Instance()->Dispose();
                break;
        }
        // Disposing one pool resets the flag for all of them, so an update of any pool after this
        // loads the package again.
        owner.hudLoaded_ = false;
    }
    BattlePresentation& owner;
    Kind kind;
};

struct BattlePresentation::PostProcessPort final : Quor::IPostProcess {
    void Update(float delta) override { PostProcessChain::Instance()->Update(delta); }
    void Clear() override {
        // Instance() could create the chain, so the test keeps a battle without post-processing
        // from making one just to clear it.
        if (PostProcessChain::HasInstance()) PostProcessChain::Instance()->Clear();
    }
    void Dispose() override {
        if (PostProcessChain::HasInstance()) PostProcessChain::Instance()->Dispose();
    }
};

struct BattlePresentation::CameraPort final : Quor::ICameraFitter {
    explicit CameraPort(BattlePresentation& owner_) : owner(owner_) {}
    void CorrectInSize() override {
        if (MapCameraScaler* s = owner.Scaler()) s->CorrectInSize();
    }
    void PlayInAnimation() override {
        if (MapCameraScaler* s = owner.Scaler()) s->PlayInAnimation();
    }
    void PlayOutAnimation(std::function<void()> done) override {
        if (MapCameraScaler* s = owner.Scaler())
            s->PlayOutAnimation(std::move(done));
        else if (done)
            done();  // no camera to zoom: the battle must still end
    }
    BattlePresentation& owner;
};

// The ports only store the reference here. The sprites and effects members are declared after them
// and are not built yet, so a port constructor must not use them.
BattlePresentation::BattlePresentation()
    : text_(new HudPool(*this, HudPool::Kind::Text)),
      progress_(new HudPool(*this, HudPool::Kind::Progress)),
      image_(new HudPool(*this, HudPool::Kind::Image)),
      postProcess_(new PostProcessPort),
      camera_(new CameraPort(*this)) {}

// The port structs are only declared in the header and complete in this source, which is why the
// deletes stand here.
BattlePresentation::~BattlePresentation() {
    delete text_;
    delete progress_;
    delete image_;
    delete postProcess_;
    delete camera_;
}

void BattlePresentation::Fill(Quor::BattleScenePorts& ports) {
    ports.hudText = text_;
    ports.hudProgress = progress_;
    ports.hudImage = image_;
    ports.postProcess = postProcess_;
    ports.camera = camera_;
    // Renderer and assets are the same object, so the models preloaded through one port are those
    // the other can add to a layer.
    ports.renderer = &sprites_;
    ports.assets = &sprites_;
    ports.alert = this;
    ports.hud = this;
    effects_.Fill(ports);
}

bool BattlePresentation::LoadHudPackage() {
    hudLoaded_ = true;  // one try per battle: a missing package is logged once
    ResourceManager* rm = ResourceManager::Instance;
    if (!rm) return false;
    auto prefab = std::dynamic_pointer_cast<Host::Prefab>(rm->SyncLoadModel(MODEL_LOAD_TYPE_EFFECT, kHudPackage));
    const std::string bundleName = ResourceManager::GetAssetBundleName(MODEL_LOAD_TYPE_EFFECT, kHudPackage);
    auto info = AssetBundleCache::GetBundleCache(bundleName);
    std::string error = "no HUD package prefab";
    std::unique_ptr<HUDPackageComponent> package;
    // FromBundle needs both the prefab and its bundle. If either is missing it is not called, and
    // the log shows the text error started with.
    if (prefab && info && info->assetBundle)
        package = HUDPackageComponent::FromBundle(*prefab, *info->assetBundle, &error);
    if (!package) {
        EngineLogger::LogErrorFormat("HUD package not loaded: {0}", error);
        return false;
    }
    package->InitialCanvases();
    return true;
}

namespace {

bool OverUi(float x, float y) { return Gui::GRoot::inst().IsPointerOverUI(x, y); }

}  // namespace

void BattlePresentation::OnWindowEvent(const Host::WindowEvent& event, int width, int height) {
    BattleEntity* battle = BattleEntity::Instance();
    // Events outside a live battle are dropped, not kept for the next one.
    if (!battle || battle->IsDispose()) return;
    Quor::HeroCollection& heroes = battle->Heroes();
    // The hit test and the window size are passed again before each event, so a resized window
    // counts from the next event on.
    heroes.SetUiHitTest(&OverUi);
    heroes.SetTouchCamera(nullptr, width, height);
    heroes.OnWindowEvent(event);
    // A primary press outside the UI may tap an opponent's cell on the melee board.
    Quor::MeleeCells* board = battle->MeleeCells();
    // Pointer ids 0 and 1 both count as primary; a press with id 2 or more does not reach the
    // board.
    if (!board || event.type != Host::WindowEventType::PointerDown || event.pointerId > 1) return;
    if (OverUi(event.x, event.y) || !battle->MainCamera() || width <= 0 || height <= 0) return;
    Host::Vector3 world =
        battle->MainCamera()->renderCamera().ScreenToWorldPoint({event.x, event.y, 0.0f}, width, height);
    // Only x and y of the press matter to the board; whatever depth the camera conversion gave is
    // discarded.
    world.z = 0.0f;
    board->Press(world);
}

namespace {

// The world rectangle of both boards' cells and lanes, or false for a map without any.
bool MapExtent(const Quor::GameMap& map, float& minX, float& maxX, float& minY, float& maxY) {
    bool any = false;
    auto grow = [&](const Quor::MVector2& v) {
        // Map coordinates are thousandths of a world unit: 2500 becomes 2.5.
        const float x = static_cast<float>(v.x) * 0.001f, y = static_cast<float>(v.y) * 0.001f;
        // The first point sets both bounds, so the caller's starting zeros do not count: points at
        // x 2 and 5 give 2 to 5, not 0 to 5.
        minX = any ? std::min(minX, x) : x, maxX = any ? std::max(maxX, x) : x;
        minY = any ? std::min(minY, y) : y, maxY = any ? std::max(maxY, y) : y;
        any = true;
    };
    for (Quor::MapCamp camp : {Quor::MapCamp::A, Quor::MapCamp::B}) {
        const Quor::CampData& data = map.GetCampMap(camp)->Data();
        for (const Quor::MVector2& v : data.cells) grow(v);
        for (const Quor::MVector2& v : data.points) grow(v);
    }
    return any;
}

// Centres the camera on the battle's map and widens the design width to its boards and lanes plus a
// unit of ground on each side.
void FitToMap(MapCameraScaler& scaler, Host::Camera& camera) {
    BattleEntity* battle = BattleEntity::Instance();
    const Quor::GameMap* map = battle && !battle->IsDispose() ? battle->GameMap() : nullptr;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Before the battle has a map, or when the map has no cells or lanes, camera and design width
    // stay as they are.
    if (!map || !MapExtent(*map, minX, maxX, minY, maxY)) return;
    constexpr float kGround = 1.0f;
    Host::Transform* t = camera.gameObject()->transform();
    const Host::Vector3 p = t->position();
    // The camera's own z is kept, so centring does not change its depth.
    t->SetPosition({(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, p.z});
    // Boards from x -3 to 5 centre the camera at 1 and give a width of 8 + 2 = 10.
    const float width = maxX - minX + 2 * kGround;
    // The reference resolution counts 100 per world unit, so a width of 10 matches 1000. Scaler
    // comes here on each call, and the test skips setting a width that is already in place.
    if (width != scaler.referenceResolution.x / 100.0f) scaler.SetReferenceWidth(width);
}

}  // namespace

// An existing scaler is fitted again on each call, so a map that appeared or changed since the
// last call is taken into account. Null comes back only when there is neither a world camera nor a
// main camera.
MapCameraScaler* BattlePresentation::Scaler() {
    if (MapCameraScaler* s = MapCameraScaler::Instance()) {
        for (Host::Camera* camera : s->cameras)
            if (camera) FitToMap(*s, *camera);
        return s;
    }
    Host::Camera* camera = nullptr;
    if (GameInstance::HasInstance())
        if (World* world = GameInstance::Instance()->GetWorld()) camera = world->MainCamera;
    if (!camera) camera = Host::Camera::main();
    if (!camera) return nullptr;
    auto* scaler = camera->gameObject()->AddComponent<MapCameraScaler>();
    scaler->cameras = {camera};
    scaler->curve = zoomCurve;
    scaler->Start();  // fit now: the scene asks for sizes before the next frame
    FitToMap(*scaler, *camera);
    return scaler;
}

void BattlePresentation::AddPostProcess(std::string_view name, float arg) {
    // BloodAlert is the one effect handled here; other names are ignored without a log entry.
    if (name != "BloodAlert") return;
    const float args[] = {arg};
    PostProcessChain::Instance()->AddPostProcess(PostProcess::BloodAlert, args);
}

void BattlePresentation::ShowText(std::string_view text, const Host::Vector3& position) {
    // A text can arrive before any HUD pool has been updated, so the package may have to be loaded
    // here.
    if (!hudLoaded_) LoadHudPackage();
    HUDTextCanvas* canvas = HUDTextCanvas::Instance();
    // Without a canvas object there is nothing to show the text on, and it is dropped instead of
    // waiting for a later canvas.
    if (!canvas->CanvasObject()) return;
    HUDText* t = canvas->CreateHUD();
    t->SetPosition(position);
    t->SetText(std::string(text));
    t->PlayMove("move").PlayScale("scale").PlayAlpha("alpha");
}

}  // namespace Engine
