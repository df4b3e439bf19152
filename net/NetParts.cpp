/*
 * Fills the registries that turn class names into connections, transports, event handlers and
 * message factories. RegisterNetParts runs RegisterAll, which enters the lobby and battle parts
 * under fixed names. Code that makes a part later looks it up by exactly that text.
 */
#include "net/NetParts.h"

#include "net/BattleConnection.h"
#include "net/BattleSocketEventHandler.h"
#include "net/LobbyConnection.h"
#include "net/LobbySocketEventHandler.h"
#include "net/RakNetUDP.h"
#include "net/SystemTCP.h"
#include "net/messages/GameBattleSocketFactories.h"
#include "net/messages/LobbyMessages.h"

namespace NetDriver {
namespace {

// Each instance is a plain function whose address can be registered; the new T is handed over as
// an owned Connection pointer.
template <class T>
std::unique_ptr<Connection> MakeConnection() {
    return std::make_unique<T>();
}

bool RegisterAll() {
    Connection::RegisterClass("NetDriver.LobbyConnection", &MakeConnection<LobbyConnection>);
    Connection::RegisterClass("NetDriver.BattleConnection", &MakeConnection<BattleConnection>);
    Connection::RegisterClass("NetDriver.BattleSimulateConnection", &MakeConnection<BattleSimulateConnection>);
    SocketRegistry::Register<RakNetUDP>("NetDriver.RakNetUDP");
    SocketRegistry::Register<SystemTCP>("NetDriver.SystemTCP");
    // Event handlers are made with their Connection as constructor argument, unlike the transports
    // above, which take none.
    EventHandlerRegistry::Register<LobbySocketEventHandler>("NetDriver.LobbySocketEventHandler");
    ReceiverFactoryRegistry::Register<GameMsg::GameLobbySocketReceiverFactory>(
        "GameMsg.GameLobbySocketReceiverFactory");
    SenderFactoryRegistry::Register<GameMsg::GameLobbySocketSenderFactory>("GameMsg.GameLobbySocketSenderFactory");
    EventHandlerRegistry::Register<BattleSocketEventHandler>("NetDriver.BattleSocketEventHandler");
    ReceiverFactoryRegistry::Register<GameMsg::GameBattleSocketReceiverFactory>(
        "GameMsg.GameBattleSocketReceiverFactory");
    SenderFactoryRegistry::Register<GameMsg::GameBattleSocketSenderFactory>("GameMsg.GameBattleSocketSenderFactory");
    return true;
}

}  // namespace

void RegisterNetParts() {
    // A local static is initialised once, even when threads race here, so later calls register
    // nothing again.
    static const bool registered = RegisterAll();
    (void)registered;
}

}  // namespace NetDriver
