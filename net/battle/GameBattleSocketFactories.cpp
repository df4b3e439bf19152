#include "net/battle/GameBattleSocketFactories.h"

#include "engine/EngineLogger.h"
#include "net/Connection.h"
#include "net/battle/BattleReceivers.h"

namespace GameMsg {
std::unique_ptr<NetDriver::IReceiver> GameBattleSocketReceiverFactory::_GetReceiver(int msgID) {
    switch (msgID) {
        case 1001: return std::make_unique<MsgSimClientApplyInsRecv>();
        case 1002: return std::make_unique<MsgSimClientApplyInsRetRecv>();
        case 1003: return std::make_unique<MsgUserTokenRecv>();
        case 1004: return std::make_unique<MsgLoginBSRateRecv>();
        case 1005: return std::make_unique<MsgHeroRecv>();
        case 1006: return std::make_unique<MsgSycFrameNumRecv>();
        case 1007: return std::make_unique<MsgBattleOptRecv>();
        case 1008: return std::make_unique<MsgErrorCodeRecv>();
        case 1009: return std::make_unique<MsgPvpInsEndRecv>();
        case 1010: return std::make_unique<MsgActionRecv>();
        case 1011: return std::make_unique<MsgUserReconnectOptRetRecv>();
        case 1012: return std::make_unique<MsgPMRecv>();
        default: Engine::EngineLogger::LogWarningFormat("ResvMsg Not Work By Type: {0} ", msgID); return nullptr;
    }
}

std::unique_ptr<NetDriver::ISender> GameBattleSocketSenderFactory::_GetSender(int msgID) {
    switch (msgID) {
        case 1001: return std::make_unique<MsgSimClientApplyInsSend>();
        case 1002: return std::make_unique<MsgSimClientApplyInsRetSend>();
        case 1003: return std::make_unique<MsgUserTokenSend>();
        case 1004: return std::make_unique<MsgLoginBSRateSend>();
        case 1005: return std::make_unique<MsgHeroSend>();
        case 1006: return std::make_unique<MsgSycFrameNumSend>();
        case 1007: return std::make_unique<MsgBattleOptSend>();
        case 1008: return std::make_unique<MsgErrorCodeSend>();
        case 1009: return std::make_unique<MsgPvpInsEndSend>();
        case 1010: return std::make_unique<MsgActionSend>();
        case 1011: return std::make_unique<MsgUserReconnectOptRetSend>();
        case 1012: return std::make_unique<MsgPMSend>();
        default: Engine::EngineLogger::LogWarningFormat("SendMsg Not Work By Type: {0} ", msgID); return nullptr;
    }
}

}  // namespace GameMsg
