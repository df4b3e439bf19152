/*
 * Connects the Lua UI with the rest of the game, in both directions. Lua's requests become battle
 * logic commands, network messages, effects or the loading of another world, while SendCommand and
 * OnLobbyNetMsg carry commands and lobby messages back into Lua. StartUpInner must have bound the
 * Lua command function before commands get through, and Dispose lets it go again. The scene
 * starters share one pattern: they tell Lua to destroy its UI where needed, fill a world context
 * and pass it to the game instance. Calls that need a battle, a connection or a Lua state check
 * for it first and give up without it.
 */
#include "app/UIGameClient.h"

#include "app/AssetBundleInfo.h"
#include "app/LobbyScene.h"
#include "app/LuaManager.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "app/UIEffects.h"
#include "app/UnloadBattleScene.h"
#include "battle/BattleScene.h"
#include "battle/GuideBattleScene.h"
#include "battle/MainLogic.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/Summoner.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/ClassRegistry.h"
#include "engine/world/World.h"
#include "engine/world/WorldContext.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/Asset.h"
#include "host/Camera.h"
#include "host/Clipboard.h"
#include "host/PlayerPrefs.h"
#include "host/RenderCamera.h"
#include "host/Sprite.h"
#include "net/NetSystem.h"
#include "net/battle/BattleLinkPort.h"
#include "net/battle/BattleTestSettings.h"
#include "net/codec/JsonObject.h"
#include "net/codec/LobbyMsg.h"
#include "net/messages/MsgAction.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace UI {
namespace {

// The shell's scenes, registered where the starters that name them live: linked in with them.
[[maybe_unused]] const bool kShellScenes =
    Engine::ClassRegistry::Register<LobbyScene>("LobbyScene") &&
    Engine::ClassRegistry::Register<UnloadBattleScene>("UnloadBattleScene") &&
    Engine::ClassRegistry::Register<UnloadGuideBattleScene>("UnloadGuideBattleScene");

// Asks HasInstance before touching the instance, and counts a missing world as no match, so it can
// be called before a world exists.
bool CurrentWorldIs(Engine::WorldType type) {
    if (!Engine::GameInstance::HasInstance()) return false;
    const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
    return world && world->Context.worldType == type;
}

// Does nothing if the current client is of another kind. If the client is there but Lua is not
// running, SendCommand logs the dropped command.
void SendToLua(std::string_view cmdId, std::span<const LuaBind::LuaValue> args = {}) {
    if (auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance)) client->SendCommand(cmdId, args);
}

// The icons handed to Lua, kept while the battle that loaded them holds them too; once only this list
// holds one, its Lua handles are retired and it is dropped.
struct HandedIcon {
    // This is the one reference that BossIcon discounts when it looks for icons nobody else uses.
    std::shared_ptr<const Host::Sprite> sprite;
    // Filled on the first GetBossIconTexture for this sprite; null until then. Lua gets the raw
    // pointer, so the object has to live as long as the entry.
    std::unique_ptr<Gui::SpriteRef> texture;
};
// The sprite's address serves as the key. It cannot be reused by another sprite while the entry
// exists, because the entry itself keeps the sprite alive.
std::map<const Host::Sprite*, HandedIcon>& HandedIcons() {
    static std::map<const Host::Sprite*, HandedIcon> icons;
    return icons;
}

// First sweeps out the icons that only this list still holds, then looks up the monster's sprite
// in the current battle scene and records it. The returned pointer stays good until a later call
// erases the entry; adding other icons does not move map entries. Null without a scene or an icon.
HandedIcon* BossIcon(int monsterId) {
    auto& icons = HandedIcons();
    for (auto it = icons.begin(); it != icons.end();) {
        // A count of 1 is the list's own reference; above that somebody else still holds the
        // sprite and the entry stays.
        if (it->second.sprite.use_count() > 1) {
            ++it;
            continue;
        }
        // The Lua handles are found by address, so they have to be released before the erase below
        // frees the objects behind those addresses. Without a Lua state there are no handles to
        // retire.
        if (LuaBind::LuaState* lua = LuaManager::Lua()) {
            lua->ReleaseObject(it->first);
            if (it->second.texture) lua->ReleaseObject(it->second.texture.get());
        }
        it = icons.erase(it);
    }
    Quor::BaseBattleScene* scene = Quor::BaseBattleScene::Current();
    std::shared_ptr<const Host::Sprite> sprite = scene ? scene->GetMonsterIcon(monsterId) : nullptr;
    if (!sprite) return nullptr;
    // Asking again for the same sprite finds the existing entry, so a texture already made for it
    // is kept and reused.
    HandedIcon& icon = icons[sprite.get()];
    icon.sprite = std::move(sprite);
    return &icon;
}

// The node's position in the prefab's space, by name at any depth; parents' scales apply.
std::optional<Host::Vector3> FindNodePosition(const Host::PrefabNode& node, std::string_view name) {
    // Depth first: a child is tested by name before its own descendants, and those before its next
    // sibling, so the first match in that order wins. The starting node's own name, position and
    // scale play no part.
    for (const Host::PrefabNode& child : node.children) {
        if (child.name == name) return child.position;
        // The inner result is in the child's space and is scaled and shifted on the way out: a
        // child at x 10 with scale 2 and an inner x of 3 gives 16.
        if (auto inner = FindNodePosition(child, name))
            return Host::Vector3{child.position.x + child.scale.x * inner->x,
                                 child.position.y + child.scale.y * inner->y,
                                 child.position.z + child.scale.z * inner->z};
    }
    return std::nullopt;
}

// Works on a clone, so one start's settings do not leak into the default context the next start
// begins from. Callers add the net mode and connection info where they need them.
Engine::WorldContext Context(Engine::WorldType worldType, std::string host, int port, std::string gameType,
                             int battleType) {
    Engine::WorldContext context = Engine::WorldContext::DefaultContext().Clone();
    context.worldType = worldType;
    context.fURL.host = std::move(host);
    context.fURL.port = port;
    context.fURL.gameType = std::move(gameType);
    context.fURL.battleType = battleType;
    return context;
}

void Load(Engine::WorldContext context) { Engine::GameInstance::Instance()->LoadMap(std::move(context)); }

}  // namespace

UIGameClient::~UIGameClient() = default;

// Runs the Lua entry point first, since that is what leaves UIManager.Command behind, and then
// keeps that function for SendCommand. If it is missing, the error is logged and later commands
// are dropped.
void UIGameClient::StartUpInner() {
    LuaBind::LuaState* state = lua();
    if (!state) return;
    state->Call("Main.Start");
    Gui::UIConfig::globalModalWaiting = ModalWaitingResource;
    // The state may have closed inside "Main.Start" (a restart asked for there).
    state = lua();
    if (!state) return;
    if (auto command = state->GetFunction("UIManager.Command"))
        command_ = std::move(*command);
    else
        Engine::EngineLogger::LogError("UIGameClient: Main.Start left no UIManager.Command");
}

// Gives up the Lua function before the base class is disposed; a command sent afterwards is logged
// and dropped.
void UIGameClient::Dispose() {
    command_ = LuaBind::LuaFunction();
    UIClient::Dispose();
}

// Returns at once for a package already added, so it can be called before each use. A missing
// resource manager, a missing bundle record and a record without a bundle end in the same logged
// error, and the caller gets no result to check.
void UIGameClient::AddPackageIfNot(const std::string& name) {
    if (Gui::UIPackage::GetByName(name)) return;
    Engine::ResourceManager* resources = Engine::ResourceManager::Instance;
    const std::shared_ptr<Engine::AssetBundleInfo> bundle =
        resources ? resources->SyncLoadBundleUI(Engine::MODEL_LOAD_TYPE_UIPANEL, name) : nullptr;
    if (!bundle || !bundle->assetBundle) {
        Engine::EngineLogger::LogError("AddPackageIfNot ab is null:" + name);
        return;
    }
    std::string error;
    if (!Gui::UIPackage::AddPackage(*bundle->assetBundle, &error))
        Engine::EngineLogger::LogErrorFormat("AddUIPackage(ab) {0} fail! {1}", name, error);
}

void UIGameClient::OnApplicationPause(bool paused) {
    LuaBind::LuaState* state = lua();
    if (!state) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(paused)};
    // The script may leave this handler out; the call is then skipped.
    state->CallIfExists("Main.OnApplicationPause", args);
}

// False if no command function is bound; otherwise the result is that of the Lua call itself.
bool UIGameClient::SendCommand(std::string_view cmdId, std::span<const LuaBind::LuaValue> args,
                               const LuaBind::ResultReader& results) {
    if (!command_.IsValid()) {
        Engine::EngineLogger::LogFormat("SendCommand {0} dropped: the Lua UI is not running", std::string(cmdId));
        return false;
    }
    return command_.Call(cmdId, args, results);
}

namespace {

// The battle connection of the current world, or null. The failure is already logged here under
// the caller's name, so callers just return.
NetDriver::Connection* BattleLink(const char* what) {
    Engine::World* world = Engine::World::Instance;
    NetDriver::Connection* link = world && world->NetSystem ? world->NetSystem->BattleConnection() : nullptr;
    if (!link) Engine::EngineLogger::LogErrorFormat("{0}: no battle connection", what);
    return link;
}

// Both the battle entity and the world must exist, because the calls guarded by this use one or
// the other. Logs the refusal under the caller's name.
bool InBattle(const char* what) {
    if (Engine::BattleEntity::Instance() && Engine::World::Instance) return true;
    Engine::EngineLogger::LogErrorFormat("{0}: no battle", what);
    return false;
}

// The value goes into an action's FrameNum, so it is used as a frame number in spite of the name
// of its source.
std::uint32_t CurrentFrame() { return static_cast<std::uint32_t>(Engine::BattleEntity::CurrentFrameRate()); }

int OwnCamp() { return BattleDataMgr::Instance()->OwnCamp(); }

}  // namespace

// Hands the purchase to the battle logic for the player's own camp, then raises the event for
// listeners. The result is 0 in either case and does not tell whether anything was sent.
int UIGameClient::BuyBattleHero() {
    if (!InBattle("BuyBattleHero")) return 0;
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {OwnCamp()});
    Engine::EventDispatcher::Global().DispatchEvent(253, 2001);
    return 0;
}

// Unlike a purchase or a skill, a surrender goes straight to the battle server over the link,
// stamped with the current battle frame. Returns 0 even if there is no battle or connection.
int UIGameClient::SurrenderBattle() {
    if (!InBattle("SurrenderBattle")) return 0;
    NetDriver::Connection* link = BattleLink("SurrenderBattle");
    if (!link) return 0;
    GameMsg::MsgAction action;
    action.Action = GameMsg::MsgAction::actionRetreat;
    action.FrameNum = CurrentFrame();
    link->SendMessage(1010, action);
    return 0;
}

// Goes to the battle logic as a command with camp and skill index, in that order; the talent skill
// below differs only in the command. Returns 0 even when there is no battle.
int UIGameClient::LaunchHeroSkill(int index) {
    if (!InBattle("LaunchHeroSkill")) return 0;
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_PRE_SUPER_SKILL, {OwnCamp(), index});
    return 0;
}

int UIGameClient::LaunchTalentSkill(int index) {
    if (!InBattle("LaunchTalentSkill")) return 0;
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_TALENT_SKILL, {OwnCamp(), index});
    return 0;
}

void UIGameClient::SelectAttackPattern(int pattern, int camp) {
    if (!InBattle("SelectAttackPattern")) return;
    // The battle scene's own link port: one sender of the choice, whoever asks for it.
    NetDriver::BattleLinkPort::Program().SelectAttackPattern(pattern, camp);
}

// Uses the same message id as the surrender, told apart by the Action field, with the expression
// in IdData1. It asks only for a connection, not for a running battle entity.
void UIGameClient::SendExpression(int expressionId) {
    NetDriver::Connection* link = BattleLink("SendExpression");
    if (!link) return;
    GameMsg::MsgAction action;
    action.Action = GameMsg::MsgAction::actionTalk;
    action.IdData1 = static_cast<std::uint32_t>(expressionId);
    link->SendMessage(1010, action);
}

// Looks at the state of the fight, and a suspended fight still counts. IsInBattleScene looks at
// the loaded world instead, whatever state the fight is in.
bool UIGameClient::IsInBattle() {
    const auto state = BattleDataMgr::Instance()->battleState;
    return state == MsgBattleState::Start || state == MsgBattleState::Suspend;
}

bool UIGameClient::IsInBattleScene() {
    return CurrentWorldIs(Engine::WorldType::Battle) || CurrentWorldIs(Engine::WorldType::Battle_Direct);
}

// False also when there is no world, net system or lobby connection yet, so the caller cannot tell
// these from a lost connection.
bool UIGameClient::CheckLobbyConnect() {
    Engine::World* world = Engine::World::Instance;
    NetDriver::Connection* lobby = world && world->NetSystem ? world->NetSystem->LobbyConnection() : nullptr;
    return lobby && lobby->IsConnected();
}

void UIGameClient::LobbyConnectionSwitch(const std::string& host, int port) {
    Engine::World* world = Engine::World::Instance;
    NetDriver::Connection* lobby = world && world->NetSystem ? world->NetSystem->LobbyConnection() : nullptr;
    if (!lobby) {
        Engine::EngineLogger::LogError("LobbyConnectionSwitch: no lobby connection");
        return;
    }
    lobby->Switch(host, port);
}

std::string UIGameClient::getUUID() {
    // Seeded once, on the first call; later calls continue the same sequence.
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t parts[2] = {random(), random()};
    // Version 4, variant 1, as a random UUID is.
    parts[0] = (parts[0] & ~0xF000ull) | 0x4000ull;
    // Forces the top two bits to 10, so the 17th digit of the text is 8, 9, a or b; the step
    // before made the 13th digit 4.
    parts[1] = (parts[1] & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // Room for 32 hex digits, without hyphens, and the terminator.
    char text[33];
    // Each half is padded to 16 digits; without that, leading zeros would be lost and the length
    // would vary.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(parts[0]),
                  static_cast<unsigned long long>(parts[1]));
    return text;
}

std::string UIGameClient::getDeviceId() {
    // The desktop has no device identifier: one is made on the first ask and kept in the preferences.
    std::string id = Host::PlayerPrefs::GetString("deviceId", "");
    // An empty stored value counts as missing and is replaced.
    if (id.empty()) {
        id = getUUID();
        Host::PlayerPrefs::SetString("deviceId", id);
    }
    return id;
}

void UIGameClient::BattleGuideStepComplete(int step) {
    Engine::EngineLogger::LogFormat("Battle Guide End:{0}", step);
    // Outside a guide battle the step is only logged.
    if (Quor::GuideBattleScene* scene = Quor::GuideBattleScene::Current()) scene->SetGuideStep(step);
}

// The caller does not own the sprite. It stays valid while its entry is in the list, which each
// icon request may shorten.
const Host::Sprite* UIGameClient::GetBossIcon(int monsterId) {
    HandedIcon* icon = BossIcon(monsterId);
    return icon ? icon->sprite.get() : nullptr;
}

const Gui::SpriteRef* UIGameClient::GetBossIconTexture(int monsterId) {
    HandedIcon* icon = BossIcon(monsterId);
    if (!icon) return nullptr;
    // Built once per sprite, so repeated requests give Lua the same object.
    if (!icon->texture) {
        const Host::Sprite& sprite = *icon->sprite;
        auto texture = std::make_unique<Gui::SpriteRef>();
        texture->texture = sprite.texture;
        // An empty texture would mean dividing by zero below; the uv then keeps its default.
        if (sprite.texture && sprite.texture->width() > 0 && sprite.texture->height() > 0) {
            const float w = static_cast<float>(sprite.texture->width());
            const float h = static_cast<float>(sprite.texture->height());
            // Pixel rectangle to fractions of the texture: a 64 by 64 sprite at (128, 0) in a 256
            // by 128 texture gives 0.5, 0, 0.25, 0.5.
            texture->uv = {static_cast<float>(sprite.rect.x) / w, static_cast<float>(sprite.rect.y) / h,
                           static_cast<float>(sprite.rect.width) / w, static_cast<float>(sprite.rect.height) / h};
        }
        icon->texture = std::move(texture);
    }
    return icon->texture.get();
}

// Takes y counted from the bottom of the window, while the root counts from the top: in a window
// 720 high, y 700 becomes 20. The root then converts window pixels to its own units.
Gui::Vec2 UIGameClient::ScreenToRootLocal(float x, float y) {
    const Gui::GRoot& root = Gui::GRoot::inst();
    return root.WindowToRoot({x, static_cast<float>(root.windowHeight()) - y});
}

namespace {

// Where the map model, placed at the world origin with unit scale, has its "TextBoss" (for a map
// that was not placed).
std::optional<Host::Vector3> ModelTextPosition(const Quor::GameMap& map, Engine::ResourceManager& resources) {
    // The cast gives null for a model that is no prefab as well as for a missing one, and both
    // lead to the second attempt by terrain file name.
    auto prefab =
        std::dynamic_pointer_cast<Host::Prefab>(resources.GetModelSync(Engine::MODEL_LOAD_TYPE_TERRAIN, map.MapName()));
    if (!prefab) {
        // Our terrain models are named as their terrain files ("Configs/Terrain/PVEMap1.json").
        const std::string file = Quor::BaseBattleScene::TerrainPath(BattleDataMgr::Instance()->BattleType());
        const std::string stem = std::filesystem::path(file).stem().string();
        prefab = std::dynamic_pointer_cast<Host::Prefab>(resources.GetModelSync(Engine::MODEL_LOAD_TYPE_TERRAIN, stem));
    }
    // Empty too if the prefab was found but has no such node.
    return prefab ? FindNodePosition(prefab->root(), "TextBoss") : std::nullopt;
}

}  // namespace

// Finds the world position of the boss text, projects it through the camera and converts it to
// root coordinates. Empty if the map, a camera or the text's position cannot be had.
std::optional<Gui::Vec2> UIGameClient::GetBossTimeTextLocalPos() {
    Engine::BattleEntity* battle = Engine::BattleEntity::Instance();
    const Quor::GameMap* map = battle ? battle->GameMap() : nullptr;
    Engine::World* world = Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->GetWorld() : nullptr;
    Host::Camera* camera = world ? world->MainCamera : nullptr;
    // The world's own camera comes first; the global main camera is only the fallback.
    if (!camera) camera = Host::Camera::main();
    if (!map || !camera) return std::nullopt;
    std::optional<Host::Vector3> text;
    // A placed text object gives its real world position, so it is preferred over the one worked
    // out from the model.
    if (map->BossText) text = map->BossText->transform()->position();
    Engine::ResourceManager* resources = Engine::ResourceManager::Instance;
    if (!text && resources) text = ModelTextPosition(*map, *resources);
    if (!text) return std::nullopt;
    const Gui::GRoot& root = Gui::GRoot::inst();
    // Projected with the window's size, so the result is in the same pixels that ScreenToRootLocal
    // flips and converts.
    const Host::Vector3 screen =
        camera->renderCamera().WorldToScreenPoint(*text, root.windowWidth(), root.windowHeight());
    return ScreenToRootLocal(screen.x, screen.y);
}

void UIGameClient::PlaySpineEffect(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) {
    UIEffects::Instance().PlaySpine(holder, url, action, loop);
}

void UIGameClient::PlayParticleEffect(Gui::GObject& holder, const std::string& url, float x, float y, float z,
                                      const std::string& colour) {
    std::array<float, 3> scale{x, y, z};
    // A scale of zero on all three axes would shrink the effect to nothing, so it is taken as not
    // given and becomes 1. A single zero is kept: (0, 2, 0) passes unchanged.
    if (x == 0 && y == 0 && z == 0) scale = {1, 1, 1};
    UIEffects::Instance().PlayParticle(holder, url, scale, colour);
}

void UIGameClient::StopParticleEffect(Gui::GObject& holder, bool clear) {
    UIEffects::Instance().StopParticle(holder, clear);
}

// Returns 0 once the flights have been started and 1 if there is no battle, the player's summoner
// is not found or the camp has no such hero.
int UIGameClient::PlaySuperSkillEffect(Gui::GObject& holder, Gui::GObject& target, int heroId, bool isSelf) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const Quor::Summoner* self =
        world ? world->Summoners().FindByIdUser(BattleDataMgr::Instance()->SelfIdUser()) : nullptr;
    if (!self) return 1;
    // Camps are seen from the local player: isSelf picks the player's own, otherwise the opposing
    // one.
    const int camp = isSelf ? self->CampType() : self->OtherCamp();
    std::vector<Quor::Hero*> heroes;
    if (!world->Heroes().FindById(camp, heroId, heroes) || heroes.empty()) return 1;
    // Several heroes in a camp can share one hero id, and each gets its own flight, told apart by
    // instance id.
    for (const Quor::Hero* hero : heroes)
        UIEffects::Instance().PlaySuperPoint(holder, target, hero->InstanceId(), "fx_dazhao_lizi");
    return 0;
}

// The whole window counts as safe area here; nothing is cut off for a notch or bars.
double UIGameClient::GetSafeAreaHeight() { return Gui::GRoot::inst().windowHeight(); }

void UIGameClient::InviteCodeCopy(const std::string& text) { Host::Clipboard::SetText(text); }

// Returns the clipboard's text as it is; picking a code out of it is left to the caller.
std::string UIGameClient::InviteCodeParse() { return Host::Clipboard::GetText(); }

// Checks the route, then the text, then the connection, and logs the first that fails. False means
// nothing was sent, or that the connection's own send reported failure.
bool UIGameClient::LobbyNetSend(int route, const std::string& jsonText) {
    if (route < 1 || route > GameMsg::LobbyMsg::MaxRouteID) {
        Engine::EngineLogger::LogErrorFormat("LobbyNetSend route {0} out of range", route);
        return false;
    }
    // Exceptions are switched off, so malformed text comes back as a discarded value instead of
    // throwing.
    NetDriver::JsonObject object = NetDriver::JsonObject::parse(jsonText, nullptr, false);
    // Valid JSON that is no object, such as [1] or 5, is refused as well.
    if (object.is_discarded() || !object.is_object()) {
        Engine::EngineLogger::LogErrorFormat("LobbyNetSend route {0}: the text is no JSON object", route);
        return false;
    }
    Engine::World* world = Engine::World::Instance;
    NetDriver::Connection* lobby = world && world->NetSystem ? world->NetSystem->LobbyConnection() : nullptr;
    if (!lobby) {
        Engine::EngineLogger::LogErrorFormat("LobbyNetSend route {0}: no lobby connection", route);
        return false;
    }
    return lobby->SendMessage(route, std::any(std::move(object)));
}

// The way back from the lobby to Lua: route and JSON text are passed on unparsed. Without a
// running client or Lua state, or without that handler in the script, the message is dropped
// silently.
void UIGameClient::OnLobbyNetMsg(int route, const std::string& jsonText) {
    auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance);
    LuaBind::LuaState* state = client ? client->lua() : nullptr;
    if (!state) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(route), LuaBind::LuaValue(jsonText)};
    state->CallIfExists("UIManager.OnNetMsg", args);
}

void UIGameClient::ReStartUp() {
    if (Engine::EngineLauncher::Instance) Engine::EngineLauncher::Instance->ReStartUp(nullptr);
}

// Has no check for the current world, unlike the battle starters, so calling it in the lobby loads
// the lobby again. The scene name must match the one registered above.
void UIGameClient::StartLobby(const std::string& host, int port) {
    Engine::WorldContext context = Context(Engine::WorldType::Lobby, host, port, "LobbyScene", 0);
    context.netMode = Engine::NetMode::NM_SERVER;
    Load(std::move(context));
}

void UIGameClient::StartConnectBattle(const std::string& host, int port, int battleType) {
    // A battle world is already current, so a repeated request must not load it again.
    if (CurrentWorldIs(Engine::WorldType::Battle)) return;
    const LuaBind::LuaState* lua = LuaManager::HasInstance() ? LuaManager::Instance()->lua() : nullptr;
    // Both tables are read before the UI is told to go, so a start refused for missing data leaves
    // the lobby's UI standing.
    const auto chief = lua ? lua->GetTable("UserDataMgr.data.chief") : std::nullopt;
    const auto room = lua ? lua->GetTable("RoomDataMgr") : std::nullopt;
    if (!chief || !room) {
        // A battle server refuses a login without the player and room, so none is attempted.
        Engine::EngineLogger::LogError("StartConnectBattle: UserDataMgr.data.chief or RoomDataMgr is missing");
        return;
    }
    // The tag goes along as the command's argument; the other starters send the same command
    // without one.
    const LuaBind::LuaValue tag[] = {LuaBind::LuaValue("Lobby")};
    SendToLua("CmdDestroyUI", tag);
    Engine::WorldContext context = Context(Engine::WorldType::Battle, host, port, "Quor.BattleScene", battleType);
    context.netMode = Engine::NetMode::NM_SERVER;
    NetDriver::ConnectionInfo info;
    info.token = chief->Get("uid").ToText();
    info.wicketId = room->Get("curRoomId").ToText();
    // The battle data gets the same user text that the login carries. It has to be copied here,
    // before info is moved into the context.
    BattleDataMgr::Instance()->selfPsUser = info.token;
    context.conInfo = std::move(info);
    Load(std::move(context));
}

// Starts the guide as a client without host or port. No Lua tables are needed: one fixed token
// stands for both player and room.
void UIGameClient::StartGuideBattle(int type) {
    if (CurrentWorldIs(Engine::WorldType::Battle)) return;
    SendToLua("CmdDestroyUI");
    Engine::WorldContext context = Context(Engine::WorldType::Battle, "", 0, "Quor.GuideBattleScene", type);
    context.netMode = Engine::NetMode::NM_CLIENT;
    NetDriver::ConnectionInfo info;
    info.token = GuideToken;
    info.wicketId = GuideToken;
    BattleDataMgr::Instance()->selfPsUser = info.token;
    context.conInfo = std::move(info);
    Load(std::move(context));
}

// Takes host and port from the test settings and a fixed hero list, so it needs no player or room
// data from Lua.
void UIGameClient::StartDirectBattle() {
    if (CurrentWorldIs(Engine::WorldType::Battle_Direct)) return;
    SendToLua("CmdDestroyUI");
    Engine::WorldContext context = Context(Engine::WorldType::Battle_Direct, NetDriver::BattleTestSettings::Host(),
                                           NetDriver::BattleTestSettings::Port(), "Quor.BattleScene", DirectBattleType);
    context.netMode = Engine::NetMode::NM_SERVER;
    context.directBattleSettings.insType = DirectBattleType;
    context.directBattleSettings.heroes = {1001, 1003, 2000, 2001, 4002};
    Load(std::move(context));
}

// The unload scene runs as a lobby world. Once it is loaded, the starters' check for a current
// battle world no longer holds them back.
void UIGameClient::StartUnloadBattle() {
    SendToLua("CmdDestroyUI");
    Load(Context(Engine::WorldType::Lobby, "", 0, "UnloadBattleScene", 0));
}

// The type is ignored; only the scene name differs from StartUnloadBattle.
void UIGameClient::StartGuideUnloadBattle(int /*type*/) {
    SendToLua("CmdDestroyUI");
    Load(Context(Engine::WorldType::Lobby, "", 0, "UnloadGuideBattleScene", 0));
}

}  // namespace UI
