#pragma once
// The game's UI client: hands the pause notice and commands to the Lua UI, restarts on its request.
#include "app/UIClient.h"
#include "lua/LuaValue.h"

#include <span>
#include <string>
#include <string_view>

namespace UI {

class UIGameClient : public UIClient {
public:
    void OnApplicationPause(bool paused) override;
    // Exported to Lua: restarts the start-up sequence without a callback.
    static void ReStartUp();

    // Calls the Lua function "UIManager.Command" with `cmdId`, then `args`. Dropped while the Lua
    // client is not initialised: the Lua UI takes commands only once it has started.
    void SendCommand(std::string_view cmdId, std::span<const LuaBind::LuaValue> args = {});

    // Scene changes asked for by the Lua UI: each edits a clone of the default world context and
    // loads it. The battle starters are ignored while the current world is of the kind they start
    // (a networked or tutorial battle, or a direct battle); all but StartLobby send "CmdDestroyUI" first.
    static void StartLobby(const std::string& host, int port);
    // Needs the Lua tables "UserDataMgr.data.chief" (its "uid" is the connection token) and
    // "RoomDataMgr"; without them it logs an error and changes nothing.
    static void StartConnectBattle(const std::string& host, int port, int battleType);
    static void StartGuideBattle(int type);
    static void StartDirectBattle();
    static void StartUnloadBattle();
    static void StartGuideUnloadBattle(int type);

    // Exported to Lua: sends `jsonText` (a JSON object) on lobby route `route` (1 to 10000). False,
    // with an error line, for another route, a text that is no JSON object or no lobby link.
    static bool LobbyNetSend(int route, const std::string& jsonText);
    // A lobby message for the Lua UI: "UIManager.OnNetMsg"(route, JSON text), once the Lua client has
    // started.
    static void OnLobbyNetMsg(int route, const std::string& jsonText);

    // The tutorial battle's connection token; it never reaches a server.
    static constexpr const char* GuideToken = "pwlax";
    // The test server of direct battles is a setting (NetDriver::BattleTestSettings), by default a
    // developer's server on this machine.
    static constexpr int DirectBattleType = 1000;

    // The Lua client has run its start.
    bool luaInitialised = false;
};

}  // namespace UI
