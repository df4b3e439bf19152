#pragma once
// The request that builds a world at a scene change: which kind of world, how it talks to the
// servers, and which game mode it runs.
#include <string>

namespace Engine {

enum class EWorldType { Lobby = 0, Battle = 1, DirectBattle = 2 };
// NM_CLIENT runs the battle connection in its simulated form; NM_SERVER over its transport.
enum class ENetMode { NM_CLIENT = 0, NM_SERVER = 1 };

// Where to go and what to play there.
struct FURL {
    std::string host;
    int port = 0;
    std::string gameType;  // the registered class name of the game mode
    int battleType = 0;
};

// The classes a connection is built from, by registered name.
struct NetSettings {
    std::string lobbyConnectionClass = "NetDriver.LobbyConnection";
    std::string battleConnectionClass = "NetDriver.BattleConnection";
    std::string socketClass;
    std::string eventHandlerClass;
    std::string receiverClass;
    std::string senderClass;
};

struct ConnectionInfo {
    std::string host;
    int port = 0;
    std::string token;
};

struct DirectBattleSettings {
    int battleType = 0;
    std::string scriptPath;
};

class WorldContext {
public:
    // The process-wide default; scene changes edit clones of it.
    static WorldContext& DefaultContext();
    // Network mode, URL and settings copied; world type, direct-battle settings and connection info
    // at their defaults.
    WorldContext Clone() const;

    EWorldType worldType = EWorldType::Lobby;
    ENetMode netMode = ENetMode::NM_SERVER;
    FURL fURL;
    NetSettings settings;
    DirectBattleSettings directBattle;
    ConnectionInfo connectionInfo;
};

}  // namespace Engine
