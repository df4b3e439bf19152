/*
 * Plays a made-up battle of two players without a server or the Lua UI and lets a debug panel
 * pause, stop, rewind and replay it. Start installs the ports, builds the world and adds the
 * panel; Update then drives Step, which moves the world according to playState_ and refreshes the
 * views. The panel acts through Press and SetSlider, which mostly change the state and the frame
 * marks that the next Step applies. The running ports point into this object, so they must be
 * withdrawn before it goes.
 */
#include "app/QuorScene.h"

#include "app/MapGridGizmos.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "app/VersionManager.h"
#include "battle/BattleScene.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigHeroUnit.pb.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/ShaderMgr.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/World.h"
#include "host/Asset.h"
#include "host/GameObject.h"
#include "host/Time.h"
#include "host/Transform.h"
#include "imgui/Overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace Quor {

QuorScene::QuorScene() = default;
// After OnDestroy the world is gone and portsInstalled_ is false, so the last two steps do
// nothing; they matter when the scene is destroyed without it.
QuorScene::~QuorScene() {
    DebugGui::Overlay::Instance().RemovePanel(panelId_);
    if (world_) world_->Dispose();
    // Withdrawn only while they are still this scene's own, so ports that another owner has
    // installed since stay in place.
    if (portsInstalled_ && &RunningPorts() == &ports_) SetRunningPorts(nullptr);
}

const char* QuorScene::StateName(PlayState state) {
    switch (state) {
        case PlayState::None: return "None";
        case PlayState::Start: return "Start";
        case PlayState::Play: return "Play";
        case PlayState::Pause: return "Pause";
        case PlayState::Stop: return "Stop";
        case PlayState::Rollback: return "Rollback";
        case PlayState::Playback: return "Playback";
    }
    // Reached by a value outside the enumeration. The switch has no default, so a compiler can
    // warn when a new state lacks a name.
    return "";
}

// Takes ownership and disposes the world held before; null just drops it. A world set before Start
// is kept, as Start builds one only when there is none.
void QuorScene::SetWorld(std::unique_ptr<Engine::BattleEntity> world) {
    if (world_) world_->Dispose();
    world_ = std::move(world);
}

std::unique_ptr<Engine::BattleEntity> QuorScene::BuildWorld() {
    BattleDataMgr* data = BattleDataMgr::Instance();
    data->SetBattleType(static_cast<int>(BattleType::PVP));
    std::vector<BattleDataMgr::HEROINFO> roster;
    // The two players differ in id and camp alone, 0 and 1, with the same heroes and levels.
    for (std::uint32_t i = 0; i < 2; ++i) {
        BattleDataMgr::HEROINFO player;
        player.Iduser = i;
        player.IduserPs = std::to_string(i);
        player.Camp = i;
        player.Life = 3;
        player.HeroTypeId = {3000, 3001, 2004, 3001, 3000};
        player.HeroLev = {5, 5, 5, 5, 5};
        roster.push_back(player);
    }
    // This makes the string "0", the IduserPs of the roster's first player.
    data->selfPsUser.assign(1, '0');  // the own platform user
    data->ClearHeroesInfo();          // the made-up roster replaces any earlier one, never adds to it
    data->SetBattleData(roster, 1024);
    data->battleState = MsgBattleState::Start;

    // The path follows from the battle type, so the type has to be set before this.
    const std::string path = BaseBattleScene::TerrainPath(data->BattleType());
    const auto bytes = Util::TSingleton<Engine::VersionManager>::Instance()->ReadFileAllBytes(path);
    std::string error;
    // When the file cannot be read, `error` stays empty and the log line names just the path. The
    // null returned then leaves the scene without a world, which Step and the panel allow for.
    const std::optional<MapData> map = bytes ? ParseMapData(*bytes, &error) : std::nullopt;
    if (!map) {
        Engine::EngineLogger::LogErrorFormat("Sandbox: terrain {0} not read {1}", path, error);
        return nullptr;
    }
    auto world = std::make_unique<Engine::BattleEntity>(static_cast<int>(roster.size()));
    // The seed goes in before the map and the summoners are made, so any number they draw already
    // comes from it.
    world->Random().SetSeed(data->RandomSeed());
    Engine::World* engineWorld = Engine::World::Instance;
    world->CreateMap(*map, engineWorld ? engineWorld->MainCamera : nullptr);
    world->Summoners().InitSummoners();
    return world;
}

// A button that does not belong to the current state is ignored. Start, Stop and Playback accept
// none: Step leaves Start and Playback by itself, while nothing here leads out of Stop.
void QuorScene::Press(Button button) {
    Engine::BattleEntity* w = world_.get();
    const int frame = w ? w->FrameRate() : 0;
    switch (playState_) {
        case PlayState::None:
            if (button == Button::Start) playState_ = PlayState::Start;
            break;
        case PlayState::Play:
            switch (button) {
                case Button::Pause: playState_ = PlayState::Pause; break;
                case Button::Stop:
                    playState_ = PlayState::Stop;
                    // The world goes; the views stop updating with it.
                    if (world_) world_->Dispose();
                    // From here on `w` points to a destroyed world and must not be used; `frame`
                    // was read beforehand.
                    world_.reset();
                    break;
                case Button::Rollback:
                    playState_ = PlayState::Rollback;
                    // Both marks begin at the present frame: at frame 120 the range is -1 to 120
                    // and the slider stands at its right end.
                    testCurrFrameRate_ = testMaxFrameRate_ = frame;
                    break;
                case Button::Playback:
                    playState_ = PlayState::Playback;
                    // The frame reached is kept as the end mark before the target is set to 0.
                    // From frame 120, Step pauses the replay once the world's frame is above 120.
                    testMaxFrameRate_ = frame;
                    if (w) w->SetTargetFrameRate(0);
                    break;
                default: break;
            }
            break;
        case PlayState::Rollback:
            // The mark stops at -1, so going back from 0 gives -1 and going back again changes
            // nothing. Forward stops at the frame where the rollback began.
            if (button == Button::Back && frame >= 0) testCurrFrameRate_ = std::max(testCurrFrameRate_ - 1, -1);
            if (button == Button::Forward) testCurrFrameRate_ = std::min(testCurrFrameRate_ + 1, testMaxFrameRate_);
            if (button == Button::Play) playState_ = PlayState::Play;
            break;
        case PlayState::Pause:
            if (button == Button::Play) playState_ = PlayState::Play;
            break;
        default: break;
    }
}

void QuorScene::SetSlider(float value) {
    // A NaN would pass through clamp unchanged and has no meaningful rounding, so it is refused
    // first.
    if (playState_ != PlayState::Rollback || !std::isfinite(value)) return;
    // The inner max keeps the upper limit from falling below -1, since clamp is undefined when its
    // limits are crossed. A value of 57.6 becomes frame 58.
    const float clamped = std::clamp(value, -1.0f, static_cast<float>(std::max(testMaxFrameRate_, -1)));
    testCurrFrameRate_ = static_cast<int>(std::lround(clamped));
}

void QuorScene::Step(float deltaSeconds) {
    Engine::BattleEntity* w = world_.get();
    switch (playState_) {
        case PlayState::Start:
            // This state lasts for one call, in which the logic is not ticked; the first tick
            // comes with the next frame.
            playState_ = PlayState::Play;
            if (w) w->SetCorrectFrameRate(0);
            // The zoom-in a battle plays at its start, from the zoomed-out view the scene began with.
            if (portsInstalled_ && ports_.camera) ports_.camera->PlayInAnimation();
            break;
        case PlayState::Play:
            if (w) w->TickLogic(deltaSeconds);
            break;
        case PlayState::Rollback:
            // The mark is applied on every frame of a rollback and the logic is not ticked, so the
            // buttons and the slider need only change the number.
            if (w) w->SetCorrectFrameRate(testCurrFrameRate_);
            break;
        case PlayState::Playback:
            if (w) {
                w->TickLogic(deltaSeconds);
                // Tested after the tick, so the replay runs past the mark before it pauses.
                if (w->FrameRate() > testMaxFrameRate_) playState_ = PlayState::Pause;
            }
            break;
        default: break;
    }
    // Views are refreshed in every state as long as a world exists, so they go on moving during a
    // pause as well.
    if (w) {
        UpdateViews(deltaSeconds);
        ++viewUpdates_;
    }
}

void QuorScene::Precache() {
    // Until the ports are there the call has no effect and is repeated on the next Update. After
    // that it runs once, even if assets or renderer turn out to be null.
    if (bPreCached || !portsInstalled_) return;
    bPreCached = true;
    IBattleAssets* assets = ports_.assets;
    ISpriteRenderer* renderer = ports_.renderer;
    if (!assets || !renderer) return;
    std::set<std::string> skins;
    for (const BattleDataMgr::HEROINFO& info : BattleDataMgr::Instance()->HeroesInfo)
        for (std::uint32_t id : info.HeroTypeId) {
            const auto* hero = Engine::ConfigDataGroup<Config::ConfigHeroUnit>::Instance()->Get(static_cast<int>(id));
            // The roster names the same heroes several times; insert reports a skin already seen,
            // so each is loaded once. The test for an empty name comes first and keeps it out of
            // the set.
            if (!hero || hero->actorskin().empty() || !skins.insert(hero->actorskin()).second) continue;
            if (assets->LoadHeroModel(hero->actorskin())) renderer->AddToLayer("RL_Hero", hero->actorskin());
        }
    for (const char* atlas : {"Boss", "Monsters"})
        if (assets->LoadMonsterAtlas(atlas)) renderer->AddToLayer("RL_Monster", atlas);
    for (const char* atlas : {"Common", "Common2", "Common3", "Common4", "Common5"})
        if (assets->LoadEffectAtlas(atlas)) renderer->AddToLayer("RL_Effect", atlas);
}

void QuorScene::UpdateViews(float deltaSeconds) {
    // Needs a world, which Step checks. The world goes first so that the pools and the renderer
    // work on this frame's state and not the last one's.
    world_->UpdateRender(deltaSeconds);
    if (!portsInstalled_) return;
    // As the battle scene does, without the alert overlay.
    for (IScenePool* pool : {ports_.effects, ports_.particles})
        if (pool) pool->Update(deltaSeconds);
    if (ports_.renderer) ports_.renderer->LateUpdate(deltaSeconds);
    for (IScenePool* pool : {ports_.hudText, ports_.hudProgress, ports_.hudImage, ports_.uiEffects})
        if (pool) pool->Update(deltaSeconds);
}

void QuorScene::Awake() {
    // The application frame, the bundle manifests as packaged, and the shaders.
    Engine::GameInstance* game = Engine::GameInstance::Instance();
    game->Start();
    if (Engine::ResourceManager* resources = game->ResourceManager()) resources->InitManifest();
    Engine::ShaderMgr::Instance()->Precache();
}

void QuorScene::Start() {
    playState_ = PlayState::None;
    // The actors reach the presentation through the running ports: the program's, without a server
    // link or the Lua UI.
    ports_ = BaseBattleScene::GetDefaultPorts();
    ports_.link = nullptr;
    ports_.lua = nullptr;
    SetRunningPorts(&ports_);
    portsInstalled_ = true;
    if (ports_.renderer) ports_.renderer->Create();
    if (ports_.assets) ports_.assets->LoadHudPackage();
    // Comes after the ports are running, because the actors made while building may already use
    // them.
    if (!world_) world_ = BuildWorld();
    // The camera fitted to the world's boards and zoomed out, as a battle shows them before its start.
    if (world_ && ports_.camera) ports_.camera->CorrectInSize();
    // The lanes and cells of the world's map model (placed by the world's map) drawn as gizmos; they go
    // with the world.
    const GameMap* map = world_ ? world_->GameMap() : nullptr;
    // The chain ends in null if the world, the map, its model or the grid is missing. The warning
    // is kept for the case that a world exists, since a failed build has logged its own error.
    if (Host::Transform* grid = map && map->Map ? map->Map->transform()->Find("MapGrid") : nullptr)
        grid->gameObject()->AddComponent<MapGridGizmos>();
    else if (world_)
        Engine::EngineLogger::LogWarningFormat("Sandbox: the map {0} has no grid to draw", map ? map->MapName() : "");
    // Start is entered directly, so the first Step goes on to Play without a press of the Start
    // button, even when there is no world.
    playState_ = PlayState::Start;
    // The callback holds a plain `this`, so the panel has to be removed before the object goes.
    panelId_ = DebugGui::Overlay::Instance().AddPanel([this] { DrawPanel(); });
}

void QuorScene::Update() {
    // Comes before Step so that the pictures are in their layers when the first frame is drawn.
    Precache();
    // The application frame first (timers), then the world and its views.
    if (Engine::GameInstance::HasInstance()) Engine::GameInstance::Instance()->Tick();
    Step(Host::Time::deltaTime());
}

void QuorScene::OnDestroy() {
    DebugGui::Overlay::Instance().RemovePanel(panelId_);
    // The world is disposed while the ports are still installed, so its actors can still reach
    // them as they go. The pools and the renderer follow, and the ports are withdrawn last.
    SetWorld(nullptr);
    if (portsInstalled_) {
        for (IScenePool* pool : {ports_.effects, ports_.particles})
            if (pool) pool->Dispose();
        if (ports_.renderer) ports_.renderer->Dispose();
        for (IScenePool* pool : {ports_.hudText, ports_.hudProgress, ports_.hudImage, ports_.uiEffects})
            if (pool) pool->Dispose();
        if (&RunningPorts() == &ports_) SetRunningPorts(nullptr);
        // Turns off Precache, the port part of UpdateViews and the destructor's withdrawal.
        portsInstalled_ = false;
    }
    SetWorld(nullptr);
}

void QuorScene::DrawPanel() {
    // Leaves before anything is pushed, so the font and style stacks stay balanced.
    if (!enableGui) return;
    const Engine::BattleEntity* w = world_.get();
    const int frame = w ? w->FrameRate() : 0;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::PushFont(DebugGui::Overlay::Instance().FontOfSize(34));
    // The figures, in red, at the top left.
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always);
    // With a clear background and no input, the figures neither hide the scene nor catch clicks.
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::Begin("figures", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs);
    const ImVec4 red{1, 0.2f, 0.2f, 1};
    ImGui::TextColored(red, "TickFPS:%d", 10);
    ImGui::TextColored(red, "CurrFrameRate:%d", frame);
    ImGui::TextColored(red, "ElapseTime:%d", w ? w->ElapseTime() : 0);
    ImGui::Dummy({0, 10});
    ImGui::TextColored(red, "GameFrameRate:%d", frame);
    ImGui::End();

    // A cover over the screen while the world is moved by the panel.
    if (playState_ == PlayState::Rollback || playState_ == PlayState::Playback) {
        ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always);
        ImGui::SetNextWindowSize(viewport->WorkSize, ImGuiCond_Always);
        ImGui::SetNextWindowBgAlpha(0.35f);
        // The cover must not take clicks or come to the front, or the buttons could not be used
        // during a rollback.
        ImGui::Begin(
            "cover", nullptr,
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBringToFrontOnFocus);
        const char* label = playState_ == PlayState::Rollback ? "回滚中..." : "回放中,请不要操作...";
        const ImVec2 size = ImGui::CalcTextSize(label);
        // Half of the free space goes on each side: a text 300 wide in an area of 1080 begins at
        // 390.
        ImGui::SetCursorPos({(viewport->WorkSize.x - size.x) / 2, (viewport->WorkSize.y - size.y) / 2});
        ImGui::TextUnformatted(label);
        ImGui::End();
    }

    // The buttons, 350 x 460 at the top right.
    ImGui::SetNextWindowPos({viewport->WorkPos.x + viewport->WorkSize.x - 350, viewport->WorkPos.y}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({350, 460}, ImGuiCond_Always);
    // ImGui identifies a window by its title, so each state has a window of its own. Position and
    // size are set on every frame, which makes them all appear in the same place.
    ImGui::Begin(StateName(playState_), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, 25);
    const float width = ImGui::GetContentRegionAvail().x;
    auto button = [&](const char* label, Button b, float w2 = 0) {
        // A width of 0 means the full width. NoteLastItem has to follow the button directly, as it
        // concerns the item drawn last.
        const bool pressed = ImGui::Button(label, {w2 > 0 ? w2 : width, 80});
        DebugGui::Overlay::Instance().NoteLastItem(label);
        if (pressed) Press(b);
    };
    // Press may change playState_ while this switch runs; the case already chosen is drawn to its
    // end and the new state's buttons come with the next frame. Stop also frees the world, so `w`
    // must not be read below.
    switch (playState_) {
        case PlayState::None: button("Start", Button::Start); break;
        case PlayState::Play:
            button("Pause", Button::Pause);
            button("Stop", Button::Stop);
            button("Rollback", Button::Rollback);
            button("Playback", Button::Playback);
            break;
        case PlayState::Rollback: {
            // Two halves and the gap between them fill the row: with a width of 334 and a gap of
            // 8, each button is 163 wide.
            const float half = (width - ImGui::GetStyle().ItemSpacing.x) / 2;
            button("<<", Button::Back, half);
            ImGui::SameLine();
            button(">>", Button::Forward, half);
            ImGui::Dummy({0, 10});
            // The slider edits a copy, and SetSlider takes it over after clamping, because ImGui
            // lets a user type a value outside the slider's limits.
            float value = static_cast<float>(testCurrFrameRate_);
            ImGui::SetNextItemWidth(width);
            if (ImGui::SliderFloat("##frame", &value, -1.0f, static_cast<float>(testMaxFrameRate_), "%.0f"))
                SetSlider(value);
            ImGui::Dummy({0, 10});
            button("Play", Button::Play);
            break;
        }
        case PlayState::Pause: button("Play", Button::Play); break;
        default: break;
    }
    ImGui::PopStyleVar();
    ImGui::End();
    ImGui::PopFont();
}

}  // namespace Quor
