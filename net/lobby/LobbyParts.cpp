/*
 * Ties the lobby classes to the names by which they are looked up, so a connection can be put
 * together from the strings in world settings. Renaming a class does not change its registered
 * string.
 */
#include "net/lobby/LobbyParts.h"

#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/lobby/LobbySocketEventHandler.h"
#include "net/lobby/SystemTCP.h"

namespace NetDriver {
namespace {

std::unique_ptr<Connection> MakeLobbyConnection() { return std::make_unique<LobbyConnection>(); }

bool RegisterAll() {
    Connection::RegisterClass("NetDriver.LobbyConnection", &MakeLobbyConnection);
    SocketRegistry::Register<SystemTCP>("NetDriver.SystemTCP");
    EventHandlerRegistry::Register<LobbySocketEventHandler>("NetDriver.LobbySocketEventHandler");
    ReceiverFactoryRegistry::Register<GameMsg::GameLobbySocketReceiverFactory>(
        "GameMsg.GameLobbySocketReceiverFactory");
    SenderFactoryRegistry::Register<GameMsg::GameLobbySocketSenderFactory>("GameMsg.GameLobbySocketSenderFactory");
    return true;
}

}  // namespace

void RegisterLobbyParts() {
    // A function-local static is initialised once, even with concurrent callers, so later calls
    // register nothing. RegisterAll returns a value just to serve as its initialiser.
    static const bool registered = RegisterAll();
    (void)registered;
}

}  // namespace NetDriver
