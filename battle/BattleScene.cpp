/*
 * Drives one battle as a state machine. InitGame starts it in Idle, InitBattleWorld builds the
 * world and moves to WaitToken, and Tick carries it through Preload to WaitDone. StartBattle
 * enters Play, ResetWhenPaused can turn Play into Suspend, and EndBattle leaves it in End.
 * StartPlay must follow InitGame, because it reads the battle type that InitGame stored in
 * BattleDataMgr. The battle world sits in one static slot outside the scene object, so Dispose has
 * to empty it along with the ports and the battle's singletons.
 */
#include "battle/BattleScene.h"

#include "app/VersionManager.h"
#include "battle/CheckSecondGuide.h"
#include "battle/MainLogic.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/data/MonsterWaveMgr.h"
#include "battle/data/TrajectoryOffsetMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "battle/ports/ProgramPorts.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/ConfigMonsterUnit.pb.h"
#include "config/ConfigPvpBossUnit.pb.h"
#include "config/ConfigRules.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/ConfigSurvivalModePhasesUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/ClassRegistry.h"
#include "engine/world/World.h"
#include "util/MainThread.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace Quor {

namespace {

// The program's forms until a test sets its own.
BattleScenePorts& DefaultPorts() {
    // Built on first use. Each scene copies these ports in its constructor, so SetDefaultPorts
    // affects scenes made afterwards and leaves existing ones as they are.
    static BattleScenePorts ports = ProgramPorts();
    return ports;
}

// The one battle world of the scene; the engine reaches it through BattleEntity::Instance.
std::unique_ptr<Engine::BattleEntity>& World() {
    static std::unique_ptr<Engine::BattleEntity> world;
    return world;
}

// The atlas part of an effect path "atlas/clip"; empty (logged) for a malformed path.
std::string AtlasOf(const std::string& path) {
    // An empty path is normal for a skill without that effect, so it returns without a log.
    if (path.empty()) return {};
    const auto slash = path.find('/');
    // Accepts exactly one slash with text on both sides: "Fire/hit" gives "Fire", while "Fire",
    // "/hit", "Fire/" and "a/b/c" are logged and give an empty name.
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size() ||
        path.find('/', slash + 1) != std::string::npos) {
        Engine::EngineLogger::LogErrorFormat("ParsePath error:{0}", path);
        return {};
    }
    return path.substr(0, slash);
}

// Adds the atlas names of one skill's seven effect paths to the set, which drops repeats. An
// unknown skill id adds nothing.
void AddSkillEffects(int skillId, std::set<std::string>& out) {
    const auto* skill = Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(skillId);
    if (!skill) return;
    for (const std::string* path :
         {&skill->skin(), &skill->hiteffect(), &skill->destroyeffect(), &skill->spellcastereffect(),
          &skill->circulationeffect(), &skill->circulationappeareffect(), &skill->warning()}) {
        std::string atlas = AtlasOf(*path);
        if (!atlas.empty()) out.insert(std::move(atlas));
    }
}

}  // namespace

BaseBattleScene::BaseBattleScene() : ports(DefaultPorts()) {}

BaseBattleScene::~BaseBattleScene() {
    // A virtual call in a destructor does not reach a derived class, so the base version is named
    // outright. The flag skips it when Dispose has already run.
    if (!disposed) BaseBattleScene::Dispose();
}

void BaseBattleScene::SetDefaultPorts(const BattleScenePorts& p) { DefaultPorts() = p; }
const BattleScenePorts& BaseBattleScene::GetDefaultPorts() { return DefaultPorts(); }

std::string BaseBattleScene::TerrainPath(int battleType) {
    return battleType == static_cast<int>(BattleType::PVE) ? "Configs/Terrain/PVEMap1.json"
                                                           : "Configs/Terrain/PVPMap1.json";
}

void BaseBattleScene::Lua(std::string_view func, const std::vector<LuaArg>& args) {
    // Without a Lua sink the call is dropped, so the battle flow also runs with no UI attached.
    if (ports.lua) ports.lua->CallLuaFunc(func, args);
}

void BaseBattleScene::InitGame(Engine::FURL url) {
    QUOR_ASSERT_MAIN_THREAD("BaseBattleScene::InitGame");
    // Read before the url is moved into the base call, since its contents must not be relied on
    // after that.
    const int battleType = url.battleType;
    GameMode::InitGame(std::move(url));
    current = this;
    // The actors reach the presentation, Lua and sound through the running scene's ports.
    SetRunningPorts(&ports);
    state = BattleState::Idle;
    if (ports.renderer) ports.renderer->Create();
    BattleDataMgr::Instance()->SetBattleType(battleType);
}

void BaseBattleScene::StartPlay() {
    GameMode::StartPlay();
    const int battleType = BattleDataMgr::Instance()->BattleType();
    // A library that does not open would leave the battle frozen at frame 0 with no word to the player.
    if (!MainLogic::Init(battleType)) {
        Engine::EngineLogger::LogErrorFormat("StartPlay failed:the battle library did not start,battleType:{0}",
                                             battleType);
        Lua("CmdBattleLoadFailed", {std::string("the battle library did not start")});
        // The server would wait for this player's loading forever.
        if (ports.link) {
            ports.link->Disconnect();
            ports.link->ActiveClose();
        }
        // Going through EndBattle puts both the scene and BattleDataMgr in their End state and
        // reports CmdBattleEnd to Lua, so a later StartBattle is refused.
        EndBattle(-1);
        return;
    }
    Lua(battleType == BattleDataMgr::MeleeBattleType ? "CmdStartMeleeBattle" : "CmdStartPvpBattle");
    Lua("CmdStartLoading");
}

// Common exit for the failed checks of InitBattleWorld. Lua gets the reason before EndBattle sends
// CmdBattleEnd, and the state ends as End, so InitBattleWorld cannot be tried again on this scene.
void BaseBattleScene::FailBattle(std::string_view reason) {
    Engine::EngineLogger::LogErrorFormat("InitBattleWorld failed:{0}", reason);
    Lua("CmdBattleLoadFailed", {std::string(reason)});
    EndBattle(-1);
}

bool BaseBattleScene::InitBattleWorld() {
    // Leaving Idle is what makes the build happen once: a repeated message finds another state and
    // returns false without touching the world that exists.
    if (state != BattleState::Idle) return false;
    BattleDataMgr* data = BattleDataMgr::Instance();
    if (!data->HasSelfRoster()) {
        FailBattle("no roster of the local player");
        return false;
    }
    // The wave creators read the mode row when the world is built.
    if (!data->ModeUnit()) {
        FailBattle("no mode row for battle type " + std::to_string(data->BattleType()));
        return false;
    }
    const std::string path = TerrainPath(data->BattleType());
    const auto bytes = Util::TSingleton<Engine::VersionManager>::Instance()->ReadFileAllBytes(path);
    if (!bytes) {
        FailBattle("terrain file missing:" + path);
        return false;
    }
    std::string error;
    const std::optional<MapData> map = ParseMapData(*bytes, &error);
    if (!map) {
        FailBattle("terrain file invalid:" + path + ":" + error);
        return false;
    }
    // Set only after the roster, the mode row and the terrain have passed. From here on, Tick
    // polls GetReady and may start the preload.
    state = BattleState::WaitToken;

    auto& world = World();
    // The slot is static and may still hold a world. It is disposed before the new one is
    // constructed, so the two are not live together.
    if (world) world->Dispose();
    world = std::make_unique<Engine::BattleEntity>(static_cast<int>(data->HeroesInfo.size()));
    // Every client draws the same numbers: the battle's seed.
    world->Random().SetSeed(data->RandomSeed());
    Engine::World* engineWorld = Engine::World::Instance;
    world->CreateMap(*map, engineWorld ? engineWorld->MainCamera : nullptr);
    world->OnTickFrameRate.Combine(Util::Delegate<void(int)>(this, &BaseBattleScene::OnTickFrameRate));
    world->Summoners().InitSummoners();
    if (data->BattleType() == BattleDataMgr::MeleeBattleType) {
        cameraAniFrame = 1;
        // The board measures its area through the camera: the camera stands on the map first.
        if (ports.camera) ports.camera->CorrectInSize();
        world->CreateMeleeCells();
        world->Summoners().SetMeleeStyle(world->Summoners().AliveCount, -1);
    } else {
        // Turns a configured duration into a frame number: a value of 1000 with a tick interval of
        // 50 would start the camera animation on frame 20. OnTickFrameRate compares against it.
        cameraAniFrame = StaticConfigUtil::GetGlobalNum(8) / world->TickIntervalTime();
    }
    return true;
}

// Both flags live in BattleDataMgr and are set from outside the scene. ResetWhenPaused clears
// them, so readiness has to be earned again after a suspension.
bool BaseBattleScene::GetReady() const {
    const BattleDataMgr* data = BattleDataMgr::Instance();
    return data->isCheckToken && data->isAllUser;
}

void BaseBattleScene::Tick(float dt) {
    QUOR_ASSERT_MAIN_THREAD("BaseBattleScene::Tick");
    GameMode::Tick(dt);
    switch (state) {
        case BattleState::WaitToken:
            // StartPreload makes its load calls within this tick. The switch has already chosen
            // its case, so progress starts counting on the next tick.
            if (GetReady()) StartPreload();
            break;
        case BattleState::Preload:
            if (preloadPercent < 85.0f) {
                // The percentage follows time, not the loads: 100 points per second, so 85 is
                // reached after about 0.85 seconds. A single long tick can jump straight to the
                // cap of 100. EndPreload changes the state, so it runs once per preload.
                preloadPercent = std::min(preloadPercent + dt * 100.0f, 100.0f);
                if (preloadPercent >= 85.0f) EndPreload();
            }
            Lua("CmdShowBattleLoadingProgress", {preloadPercent});
            break;
        case BattleState::WaitDone:
            if (preloadPercent < 100.0f) {
                // Creeps on at 2 points per second while the server's start is awaited, so going
                // from 85 to 100 takes 7.5 seconds. StartBattle may cut this short. At 100 Lua is
                // no longer called.
                preloadPercent = std::clamp(preloadPercent + dt * 2.0f, 0.0f, 100.0f);
                Lua("CmdShowBattleLoadingProgress", {preloadPercent});
            }
            break;
        case BattleState::Suspend: OnSuspend(); break;
        default: break;
    }
    if (state == BattleState::Play) {
        if (Engine::BattleEntity* world = World().get()) {
            // Steps the battle frames, which call back into OnTickFrameRate and can reach
            // EndBattle before this returns.
            world->TickFrameRate();
            // The frames may end the battle and the Lua UI change the scene at once: this scene and
            // its battle world are gone then.
            if (disposed) return;
            world->UpdateRender(dt);
        }
        // Effects and particles are updated before the renderer's LateUpdate, post-processing and
        // the HUD pools after it. Dispose goes through the pools in the same order. A port left
        // null is skipped.
        for (IScenePool* pool : {ports.effects, ports.particles})
            if (pool) pool->Update(dt);
        if (ports.renderer) ports.renderer->LateUpdate(dt);
        for (IScenePool* pool : {static_cast<IScenePool*>(ports.postProcess), ports.hudText, ports.hudProgress,
                                 ports.hudImage, ports.uiEffects})
            if (pool) pool->Update(dt);
    }
    // The library's lines are for the battle world: they wait until it exists. The library may take the
    // 1004 that builds it a frame before its receiver runs, and speak at once.
    if (World()) MainLogic::OnFrame();
}

// Collects names first and loads afterwards. Heroes and bosses fill effectSet with the atlases of
// their skills, and the sets make sure an atlas shared by several skills is loaded once. Hero
// models are the exception: they load while the rosters are being walked.
void BaseBattleScene::StartPreload() {
    preloadPercent = 0.0f;
    state = BattleState::Preload;
    effectSet.clear();
    BattleDataMgr* data = BattleDataMgr::Instance();
    IBattleAssets* assets = ports.assets;
    std::set<std::string> skins;
    for (const BattleDataMgr::HEROINFO& info : data->HeroesInfo) {
        for (std::size_t i = 0; i < info.HeroTypeId.size(); ++i) {
            const auto* hero =
                Engine::ConfigDataGroup<Config::ConfigHeroUnit>::Instance()->Get(static_cast<int>(info.HeroTypeId[i]));
            if (!hero) continue;
            // HeroTypeId and HeroLev are parallel lists. A hero beyond the end of the level list
            // counts as level 0 instead of reading out of range.
            const int level = i < info.HeroLev.size() ? static_cast<int>(info.HeroLev[i]) : 0;
            // Covers stars 1 to 7 for three attack kinds, up to 21 lookups per hero, so the
            // effects of other stars are loaded too. Combinations without a skill id are skipped.
            for (int star = 1; star <= 7; ++star)
                for (SkillAtkType kind : {SkillAtkType::Normal, SkillAtkType::PVP, SkillAtkType::PVE})
                    if (auto id = Config::HeroSkillId(*hero, kind, level, star)) AddSkillEffects(*id, effectSet);
            const std::string& skin = hero->actorskin();
            // The insert fails for a skin already seen, so two players with the same hero load its
            // model once.
            if (skin.empty() || !skins.insert(skin).second) continue;
            if (assets && assets->LoadHeroModel(skin) && ports.renderer) ports.renderer->AddToLayer("RL_Hero", skin);
        }
    }
    // Gathers boss ids from all rows of the table that fits the battle type, not just from those
    // this battle will use. In the PvP table 0 marks an unused boss column. The set removes bosses
    // that appear in several rows.
    std::set<int> bosses;
    if (data->BattleType() == BattleDataMgr::MeleeBattleType) {
        const auto* group = Engine::ConfigDataGroup<Config::ConfigSurvivalModePhasesUnit>::Instance();
        if (const auto* keys = group->Keys())
            for (int key : *keys)
                if (const auto* row = group->Get(key))
                    for (int id : row->boss()) bosses.insert(id);
    } else {
        const auto* group = Engine::ConfigDataGroup<Config::ConfigPvpBossUnit>::Instance();
        if (const auto* keys = group->Keys())
            for (int key : *keys)
                if (const auto* r = group->Get(key))
                    for (int id : {r->boss1(), r->boss2(), r->boss3(), r->boss4(), r->boss5(), r->boss6(), r->boss7(),
                                   r->boss8(), r->boss9(), r->boss10()})
                        if (id != 0) bosses.insert(id);
    }
    std::set<std::string> monsterAtlases;
    for (int id : bosses) {
        const auto* monster = Engine::ConfigDataGroup<Config::ConfigMonsterUnit>::Instance()->Get(id);
        if (!monster) continue;
        AddSkillEffects(monster->skill1(), effectSet);
        AddSkillEffects(monster->skill2(), effectSet);
        std::string atlas = AtlasOf(monster->skin());
        if (!atlas.empty()) monsterAtlases.insert(std::move(atlas));
    }
    for (const std::string& atlas : monsterAtlases)
        if (assets && assets->LoadMonsterAtlas(atlas) && ports.renderer)
            ports.renderer->AddToLayer("RL_Monster", atlas);
    // Added whatever the rosters contain, so this atlas is requested even when no skill names it.
    effectSet.insert("Common");
    for (const std::string& atlas : effectSet) {
        // An atlas joins the render layers only after it has loaded. Each one is registered twice,
        // because effects are drawn on a front and a background layer.
        if (!assets || !assets->LoadEffectAtlas(atlas) || !ports.renderer) continue;
        ports.renderer->AddToLayer("RL_Effect", atlas);
        ports.renderer->AddToLayer("RL_BkgEffect", atlas);
    }
    if (assets) {
        assets->LoadHudPackage();
        assets->LoadBossIcons();
    }
}

std::shared_ptr<const Host::Sprite> BaseBattleScene::GetMonsterIcon(int monsterId) const {
    const auto* monster = Engine::ConfigDataGroup<Config::ConfigMonsterUnit>::Instance()->Get(monsterId);
    if (!monster || monster->headicon().empty() || !ports.assets) return nullptr;
    return ports.assets->MonsterIcon(monster->headicon());
}

void BaseBattleScene::EndPreload() {
    if (ports.camera) ports.camera->CorrectInSize();
    // Set before the server is told, so that whatever the report triggers finds the scene already
    // in WaitDone.
    state = BattleState::WaitDone;
    if (ports.link) ports.link->SendRateDone();
}

void BaseBattleScene::StartBattle(bool isReconnect) {
    BattleDataMgr* data = BattleDataMgr::Instance();
    // Checks the scene's own state and the shared one, as either may record the end. Any other
    // state is accepted, which is how a suspended battle returns to Play.
    if (state == BattleState::End || data->battleState == MsgBattleState::End) {
        Engine::EngineLogger::LogError("StartBattle: the battle has ended");
        return;
    }
    state = BattleState::Play;
    data->battleState = MsgBattleState::Start;
    Lua("CmdShowBattleLoadingProgress", {preloadPercent});
    Lua("CmdEndLoading");
    Lua("CmdBossSpriteText");
    if (ports.sound && data->ModeUnit()) ports.sound->PlayMusic(data->ModeUnit()->backgroundmusic());
    // Frame 0 only for a world that has not run yet: a reconnect keeps the world's frame and lets the
    // library's catch-up lines advance it.
    if (Engine::BattleEntity* world = World().get()) {
        if (world->FrameRate() < 0) world->SetCorrectFrameRate(0);
        world->Summoners().StartSummonersSkill();
    }
    // Comes last, when the state is Play and the world has its frame and its summoners' skills
    // running, so the library starts against a world that is ready.
    MainLogic::BattleStart(isReconnect);
}

void BaseBattleScene::OnTickFrameRate(int frameRate) {
    if (frameRate != cameraAniFrame) return;
    // Makes the animation a one-shot: -1 replaces the target frame once it is hit. The test is for
    // equality, so the exact frame has to be reported for the animation to play.
    cameraAniFrame = -1;
    if (ports.camera) ports.camera->PlayInAnimation();
}

// Marks the end at once but reports it to Lua only after the camera's closing animation, or
// immediately when there is no camera. The winning camp is only logged here.
void BaseBattleScene::EndBattle(int winCamp) {
    Engine::EngineLogger::LogFormat("Battle end, win camp {0}", winCamp);
    state = BattleState::End;
    BattleDataMgr::Instance()->battleState = MsgBattleState::End;
    const int battleType = BattleDataMgr::Instance()->BattleType();
    const Engine::World* engineWorld = Engine::World::Instance;
    // Read now and captured by value, because the engine world may have changed by the time the
    // animation finishes.
    const bool direct = engineWorld && engineWorld->Context.worldType == Engine::WorldType::Battle_Direct;
    ILuaSink* lua = ports.lua;
    IBattleLink* link = ports.link;
    // Holds copies and a weak pointer instead of the scene itself, so the callback may run after
    // the scene is destroyed. Dispose resets alive, which turns a late callback into a no-op.
    auto done = [lua, link, battleType, direct, alive = std::weak_ptr<bool>(alive)] {
        if (alive.expired()) return;
        if (lua) lua->CallLuaFunc("CmdBattleEnd", {battleType});
        if (direct && link) link->StartUnloadBattle();
    };
    if (ports.camera)
        ports.camera->PlayOutAnimation(done);
    else
        done();
    // The Lua UI may have answered with a scene change: the disposal has cleared the scene's parts.
    if (disposed) return;
    if (ports.postProcess) ports.postProcess->Clear();
}

void BaseBattleScene::Dispose() {
    if (disposed) return;
    // Raised before any teardown, so a nested call returns at once and EndBattle and Tick can see
    // that the scene's parts are gone.
    disposed = true;
    alive.reset();
    GameMode::Dispose();
    if (auto& world = World()) {
        world->Dispose();
        world.reset();
    }
    for (IScenePool* pool : {ports.effects, ports.particles})
        if (pool) pool->Dispose();
    if (ports.renderer) ports.renderer->Dispose();
    for (IScenePool* pool : {static_cast<IScenePool*>(ports.postProcess), ports.hudText, ports.hudProgress,
                             ports.hudImage, ports.uiEffects})
        if (pool) pool->Dispose();
    // HasInstance is asked first because Instance could otherwise create a singleton just to
    // dispose of it.
    if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
    if (MonsterWaveMgr::HasInstance()) MonsterWaveMgr::Instance()->Dispose();
    if (TrajectoryOffsetMgr::HasInstance()) TrajectoryOffsetMgr::Instance()->Dispose();
    MainLogic::Dispose();
    // A following scene may already have run InitGame and taken over both the current pointer and
    // the running ports. Comparing first keeps this teardown from clearing what belongs to it.
    if (current == this) current = nullptr;
    if (&RunningPorts() == &ports) SetRunningPorts(nullptr);
}

void BattleScene::StartBattle(bool isReconnect) {
    if (state == BattleState::End) {
        BaseBattleScene::StartBattle(isReconnect);  // logs and ignores
        return;
    }
    BaseBattleScene::StartBattle(isReconnect);
    if (Ports().lua)
        Ports().lua->CallLuaFuncResult("CmdInSecondBattle", [this](bool yes) {
            // A reconnect runs StartBattle again. The check keeps the guide made the first time.
            if (yes && !checkGuide) checkGuide = std::make_unique<CheckSecondGuide>();
        });
    // Sent after the base call has started the library, and only on a reconnect, with the local
    // player's camp as its argument.
    if (isReconnect)
        MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_RECONNECT_QUERY_INPUT,
                                {BattleDataMgr::Instance()->OwnCamp()});
    if (Ports().link) Ports().link->StartHeartbeat();
}

BattleScene::BattleScene() = default;

BattleScene::~BattleScene() {
    // Covers destruction without a prior Dispose. The base destructor runs afterwards and cleans
    // up the rest.
    if (checkGuide) checkGuide->Dispose();
}

void BattleScene::Dispose() {
    // The guide goes before the base teardown, while the battle world and the ports are still
    // there.
    if (checkGuide) {
        checkGuide->Dispose();
        checkGuide.reset();
    }
    BaseBattleScene::Dispose();
}

void BattleScene::ResetWhenPaused() {
    BaseBattleScene::ResetWhenPaused();
    // Only a running battle can be suspended. A pause during loading keeps its state, and a
    // finished battle stays in End.
    if (state != BattleState::Play) return;
    state = BattleState::Suspend;
    BattleDataMgr* data = BattleDataMgr::Instance();
    data->battleState = MsgBattleState::Suspend;
    // The player has to be accepted and everyone present again after the pause. Suspend is not
    // WaitToken, so Tick does not preload a second time.
    data->isCheckToken = false;
    data->isAllUser = false;
}

// The receivers of 1004 find the scene through this interface only.
static_assert(std::is_base_of_v<NetDriver::IBattleSceneLink, BattleScene>,
              "the program's battle scene must take the battle messages");

namespace {
// Runs during static initialization, which makes the class known under this name before main
// starts.
const bool kBattleSceneClass = Engine::ClassRegistry::Register<BattleScene>("Quor.BattleScene");
}

}  // namespace Quor
