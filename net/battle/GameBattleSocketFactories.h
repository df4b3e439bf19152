#pragma once
// The battle connection's factories: a new receiver or sender for each battle message id.
#include "net/SocketReceiverFactory.h"

namespace GameMsg {

class GameBattleSocketReceiverFactory : public NetDriver::BattleSocketReceiverFactory {
protected:
    std::unique_ptr<NetDriver::IReceiver> _GetReceiver(int msgID) override;
};

class GameBattleSocketSenderFactory : public NetDriver::SocketSenderFactory {
protected:
    std::unique_ptr<NetDriver::ISender> _GetSender(int msgID) override;
};

}  // namespace GameMsg
