#include "app/UIGameClient.h"

#include "app/LuaManager.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "engine/world/WorldContext.h"
#include "net/NetSystem.h"
#include "net/battle/BattleTestSettings.h"
#include "net/codec/JsonObject.h"
#include "net/codec/LobbyMsg.h"

#include <string>
#include <vector>

namespace UI {
namespace {

bool CurrentWorldIs(Engine::WorldType type) {
    if (!Engine::GameInstance::HasInstance()) return false;
    const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
    return world && world->Context.worldType == type;
}

void SendToLua(std::string_view cmdId, std::span<const LuaBind::LuaValue> args = {}) {
    if (auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance)) client->SendCommand(cmdId, args);
}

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

void UIGameClient::OnApplicationPause(bool paused) {
    if (!luaInitialised || !LuaManager::HasInstance()) return;
    LuaBind::LuaState* lua = LuaManager::Instance()->lua();
    if (!lua) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(paused)};
    lua->Call("Main.OnApplicationPause", args);
}

void UIGameClient::SendCommand(std::string_view cmdId, std::span<const LuaBind::LuaValue> args) {
    if (!luaInitialised || !LuaManager::HasInstance()) return;
    LuaBind::LuaState* lua = LuaManager::Instance()->lua();
    if (!lua) return;
    std::vector<LuaBind::LuaValue> callArgs;
    callArgs.reserve(args.size() + 1);
    callArgs.emplace_back(std::string(cmdId));
    callArgs.insert(callArgs.end(), args.begin(), args.end());
    lua->Call("UIManager.Command", callArgs);
}

bool UIGameClient::LobbyNetSend(int route, const std::string& jsonText) {
    if (route < 1 || route > GameMsg::LobbyMsg::MaxRouteID) {
        Engine::EngineLogger::LogErrorFormat("LobbyNetSend route {0} out of range", route);
        return false;
    }
    NetDriver::JsonObject object = NetDriver::JsonObject::parse(jsonText, nullptr, false);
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

void UIGameClient::OnLobbyNetMsg(int route, const std::string& jsonText) {
    auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance);
    if (!client || !client->luaInitialised || !LuaManager::HasInstance()) return;
    LuaBind::LuaState* lua = LuaManager::Instance()->lua();
    if (!lua) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(route), LuaBind::LuaValue(jsonText)};
    lua->Call("UIManager.OnNetMsg", args);
}

void UIGameClient::ReStartUp() {
    if (Engine::EngineLauncher::Instance) Engine::EngineLauncher::Instance->ReStartUp(nullptr);
}

void UIGameClient::StartLobby(const std::string& host, int port) {
    Engine::WorldContext context = Context(Engine::WorldType::Lobby, host, port, "LobbyScene", 0);
    context.netMode = Engine::NetMode::NM_SERVER;
    Load(std::move(context));
}

void UIGameClient::StartConnectBattle(const std::string& host, int port, int battleType) {
    if (CurrentWorldIs(Engine::WorldType::Battle)) return;
    const LuaBind::LuaState* lua = LuaManager::HasInstance() ? LuaManager::Instance()->lua() : nullptr;
    const auto chief = lua ? lua->GetTable("UserDataMgr.data.chief") : std::nullopt;
    const auto room = lua ? lua->GetTable("RoomDataMgr") : std::nullopt;
    if (!chief || !room) {
        // A battle server refuses a login without the player and room, so none is attempted.
        Engine::EngineLogger::LogError("StartConnectBattle: UserDataMgr.data.chief or RoomDataMgr is missing");
        return;
    }
    const LuaBind::LuaValue tag[] = {LuaBind::LuaValue("Lobby")};
    SendToLua("CmdDestroyUI", tag);
    Engine::WorldContext context = Context(Engine::WorldType::Battle, host, port, "Quor.BattleScene", battleType);
    context.netMode = Engine::NetMode::NM_SERVER;
    NetDriver::ConnectionInfo info;
    info.token = chief->Get("uid").ToText();
    info.wicketId = room->Get("curRoomId").ToText();
    BattleDataMgr::Instance()->selfPsUser = info.token;
    context.conInfo = std::move(info);
    Load(std::move(context));
}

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

void UIGameClient::StartUnloadBattle() {
    SendToLua("CmdDestroyUI");
    Load(Context(Engine::WorldType::Lobby, "", 0, "UnloadBattleScene", 0));
}

void UIGameClient::StartGuideUnloadBattle(int /*type*/) {
    SendToLua("CmdDestroyUI");
    Load(Context(Engine::WorldType::Lobby, "", 0, "UnloadGuideBattleScene", 0));
}

}  // namespace UI
