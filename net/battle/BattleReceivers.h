#pragma once
// The receivers and senders of the battle messages. A receiver decodes its body on the thread
// that delivers battle frames into its own reused record, and applies the message on the main
// thread; a sender writes the record handed to it as the body of an outgoing frame.
#include "net/IReceiver.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgErrorCode.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgPM.h"
#include "net/messages/MsgPvpInsEnd.h"
#include "net/messages/MsgSimClientApplyIns.h"
#include "net/messages/MsgSimClientApplyInsRet.h"
#include "net/messages/MsgSycFrameNum.h"
#include "net/messages/MsgUserReconnectOptRet.h"
#include "net/messages/MsgUserToken.h"

#include <any>
#include <string>

namespace GameMsg {

// The id of each record's message, from the one table of battle messages.
template <class Record>
struct BattleMsgId;
#define QUOR_BATTLE_MSG_ID(Record, Id, Decoded) \
    template <>                                 \
    struct BattleMsgId<Record> {                \
        static constexpr int value = (Id);      \
    };
QUOR_BATTLE_MESSAGES(QUOR_BATTLE_MSG_ID)
#undef QUOR_BATTLE_MSG_ID

template <class Record, int Id = BattleMsgId<Record>::value>
class BattleRecv : public NetDriver::IReceiver {
public:
    static constexpr int ID = Id;
    int MsgID() const override { return Id; }
    bool Read(const NetDriver::BaseStructRecv& view, std::string& error) override;
    void Process() override {}

    Record msg;
};

class MsgSimClientApplyInsRecv : public BattleRecv<MsgSimClientApplyIns> {
public:
    void Process() override;
};
class MsgSimClientApplyInsRetRecv : public BattleRecv<MsgSimClientApplyInsRet> {
public:
    void Process() override;
};
class MsgUserTokenRecv : public BattleRecv<MsgUserToken> {
public:
    void Process() override;
};
class MsgLoginBSRateRecv : public BattleRecv<MsgLoginBSRate> {
public:
    void Process() override;
};
class MsgHeroRecv : public BattleRecv<MsgHero> {
public:
    void Process() override;
};
class MsgSycFrameNumRecv : public BattleRecv<MsgSycFrameNum> {
public:
    void Process() override;
};
class MsgBattleOptRecv : public BattleRecv<MsgBattleOpt> {};
class MsgErrorCodeRecv : public BattleRecv<MsgErrorCode> {
public:
    // Raised for the refused hero operations.
    static constexpr int HeroOperationRefusedEvent = 202;
    void Process() override;
};
class MsgPvpInsEndRecv : public BattleRecv<MsgPvpInsEnd> {
public:
    void Process() override;
};
class MsgActionRecv : public BattleRecv<MsgAction> {
public:
    void Process() override;
};
class MsgUserReconnectOptRetRecv : public BattleRecv<MsgUserReconnectOptRet> {
public:
    void Process() override;
};
class MsgPMRecv : public BattleRecv<MsgPM> {
public:
    void Process() override;
};

template <class Record, int Id = BattleMsgId<Record>::value>
class BattleSend : public NetDriver::ISender {
public:
    int MsgID() const override { return Id; }
    // True for a record of this sender's class (or derived), which must outlive the send.
    bool Build(const std::any& data) override {
        const auto* record = std::any_cast<const BattleRecord*>(&data);
        msg = record && *record ? dynamic_cast<const Record*>(*record) : nullptr;
        return msg != nullptr;
    }
    bool Send(NetDriver::BaseStructSend& frame) override;

    const Record* msg = nullptr;  // not owned
};

// Defined for each message in BattleReceivers.cpp.
#define QUOR_BATTLE_EXTERN(Record, Id, Decoded) \
    extern template class BattleRecv<Record>;   \
    extern template class BattleSend<Record>;   \
    using Record##Send = BattleSend<Record>;
QUOR_BATTLE_MESSAGES(QUOR_BATTLE_EXTERN)
#undef QUOR_BATTLE_EXTERN

}  // namespace GameMsg
