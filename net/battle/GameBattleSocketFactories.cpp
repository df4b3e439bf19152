/*
 * Expands one message table, QUOR_BATTLE_MESSAGES, three times: into compile-time id checks, into
 * a switch that makes receivers and into one that makes senders. A row added to the table thus
 * reaches both factories, and compiles only if its Recv and Send types exist.
 */
#include "net/battle/GameBattleSocketFactories.h"

#include "engine/EngineLogger.h"
#include "net/Connection.h"
#include "net/battle/BattleReceivers.h"

namespace GameMsg {
// Every message of the table has its receiver, named after its record.
#define QUOR_RECEIVER_OF(Record, Id, Decoded) static_assert(Record##Recv::ID == (Id));
QUOR_BATTLE_MESSAGES(QUOR_RECEIVER_OF)
#undef QUOR_RECEIVER_OF

std::unique_ptr<NetDriver::IReceiver> GameBattleSocketReceiverFactory::_GetReceiver(int msgID) {
    // Ids must be unique in the table, since two equal case labels do not compile. An unlisted id
    // is logged and gives null.
    switch (msgID) {
#define QUOR_RECEIVER_CASE(Record, Id, Decoded) \
    case (Id): return std::make_unique<Record##Recv>();
        QUOR_BATTLE_MESSAGES(QUOR_RECEIVER_CASE)
#undef QUOR_RECEIVER_CASE
        default: Engine::EngineLogger::LogWarningFormat("ResvMsg Not Work By Type: {0} ", msgID); return nullptr;
    }
}

std::unique_ptr<NetDriver::ISender> GameBattleSocketSenderFactory::_GetSender(int msgID) {
    switch (msgID) {
#define QUOR_SENDER_CASE(Record, Id, Decoded) \
    case (Id): return std::make_unique<Record##Send>();
        QUOR_BATTLE_MESSAGES(QUOR_SENDER_CASE)
#undef QUOR_SENDER_CASE
        default: Engine::EngineLogger::LogWarningFormat("SendMsg Not Work By Type: {0} ", msgID); return nullptr;
    }
}

}  // namespace GameMsg
