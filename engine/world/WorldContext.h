#pragma once
// The request that builds a world at a scene change: which kind of world, how it talks to the
// servers, which game mode it runs, and the login data of a battle.
#include "net/ConnectionInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace Engine {

enum class WorldType { Lobby = 0, Battle = 1, Battle_Direct = 2 };
// NM_CLIENT simulates the battle connection locally (tutorial battles); NM_SERVER reaches a server.
enum class NetMode { NM_CLIENT = 0, NM_SERVER = 1 };

// Where to go and what to play there.
struct FURL {
    std::string host;
    int port = 0;
    std::string gameType;  // the registered class name of the game mode
    int battleType = 0;
};

// The classes the connections are made of, by registered name.
struct WorldSettings {
    std::string lobbySocketType = "NetDriver.SystemTCP";
    std::string lobbySocketReceiverType = "GameMsg.GameLobbySocketReceiverFactory";
    std::string lobbySocketSenderType = "GameMsg.GameLobbySocketSenderFactory";
    std::string lobbyEventHandlerType = "NetDriver.LobbySocketEventHandler";
    std::string battleSocketType = "NetDriver.RakNetUDP";
    std::string battleSocketReceiverType = "GameMsg.GameBattleSocketReceiverFactory";
    std::string battleSocketSenderType = "GameMsg.GameBattleSocketSenderFactory";
    std::string battleEventHandlerType = "NetDriver.BattleSocketEventHandler";
    // The connection kinds themselves (lobby; battle under NM_SERVER; battle under NM_CLIENT);
    // tests put connections of their own here.
    std::string lobbyConnectionClass = "NetDriver.LobbyConnection";
    std::string battleConnectionClass = "NetDriver.BattleConnection";
    std::string battleSimulateConnectionClass = "NetDriver.BattleSimulateConnection";
};

struct DirectBattleSettings {
    int insType = 0;          // the instance type asked of the test server
    std::vector<int> heroes;  // the hero types asked for
};

class WorldContext {
public:
    // The process-wide default, never changed: scene changes edit clones of it.
    static const WorldContext& DefaultContext();
    // Network mode, URL and settings copied; world type Lobby, no direct-battle settings and no
    // connection info, whatever this context holds.
    WorldContext Clone() const;

    WorldType worldType = WorldType::Lobby;
    NetMode netMode = NetMode::NM_CLIENT;
    FURL fURL{"127.0.0.1", 8090, "Engine.GameMode", -1};
    WorldSettings settings;
    DirectBattleSettings directBattleSettings;
    std::optional<NetDriver::ConnectionInfo> conInfo;
};

}  // namespace Engine
