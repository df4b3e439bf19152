#pragma once
// The pair of connections (lobby and battle) of the running world. One network system passes
// from world to world; the lobby connection goes with it, a battle connection ends with its world.
#include "net/Connection.h"

#include <memory>
#include <vector>

namespace Engine {
class World;
}

namespace NetDriver {

class NetSystem {
public:
    NetSystem() = default;
    ~NetSystem();
    NetSystem(const NetSystem&) = delete;
    NetSystem& operator=(const NetSystem&) = delete;

    // Makes `world` the owner of the lobby connection, if there is one.
    void SetWorld(Engine::World* world);
    // A lobby world gets the lobby connection unless one exists; a battle or direct-battle world a
    // battle connection unless one exists (with a synchronisation heartbeat under NM_SERVER, the
    // simulated one under NM_CLIENT). An unregistered class name is logged and nothing is made.
    void CreateConnection(Engine::World* world);
    void Connect();
    void ConnectClient();
    // The lobby connection, then the battle connection.
    void Tick(float deltaSeconds);
    // Disposes and drops each connection owned by `world`.
    void CleanUp(Engine::World* world);

    Connection* LobbyConnection() const { return lobby_.get(); }
    Connection* BattleConnection() const { return battle_.get(); }

private:
    std::unique_ptr<Connection> lobby_;
    std::unique_ptr<Connection> battle_;
    std::vector<std::unique_ptr<Connection>> retired_;  // cleaned up, freed on the next tick
};

}  // namespace NetDriver
