/*
 * Enters the battle link's classes in the registries by name, so that a connection can be put
 * together from the names in the settings.
 */
#include "net/battle/BattleParts.h"

#include "net/battle/BattleConnection.h"
#include "net/battle/BattleSocketEventHandler.h"
#include "net/battle/GameBattleSocketFactories.h"
#include "net/battle/RakNetUDP.h"

namespace NetDriver {
namespace {

// Gives each connection class a plain function returning the base pointer, whose address can be
// registered as its maker.
template <class T>
std::unique_ptr<Connection> MakeConnection() {
    return std::make_unique<T>();
}

bool RegisterAll() {
    Connection::RegisterClass("NetDriver.BattleConnection", &MakeConnection<BattleConnection>);
    Connection::RegisterClass("NetDriver.BattleSimulateConnection", &MakeConnection<BattleSimulateConnection>);
    SocketRegistry::Register<RakNetUDP>("NetDriver.RakNetUDP");
    EventHandlerRegistry::Register<BattleSocketEventHandler>("NetDriver.BattleSocketEventHandler");
    ReceiverFactoryRegistry::Register<GameMsg::GameBattleSocketReceiverFactory>(
        "GameMsg.GameBattleSocketReceiverFactory");
    SenderFactoryRegistry::Register<GameMsg::GameBattleSocketSenderFactory>("GameMsg.GameBattleSocketSenderFactory");
    return true;
}

}  // namespace

void RegisterBattleParts() {
    // A local static is initialised once, even if several threads arrive together, so repeated
    // calls register nothing twice.
    static const bool registered = RegisterAll();
    (void)registered;
}

}  // namespace NetDriver
