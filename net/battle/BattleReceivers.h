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

template <class Record, int Id>
class BattleRecv : public NetDriver::IReceiver {
public:
    static constexpr int ID = Id;
    int MsgID() const override { return Id; }
    bool Read(const NetDriver::BaseStructRecv& view, std::string& error) override;
    void Process() override {}

    Record msg;
};

class MsgSimClientApplyInsRecv : public BattleRecv<MsgSimClientApplyIns, 1001> {
public:
    void Process() override;
};
class MsgSimClientApplyInsRetRecv : public BattleRecv<MsgSimClientApplyInsRet, 1002> {
public:
    void Process() override;
};
class MsgUserTokenRecv : public BattleRecv<MsgUserToken, 1003> {
public:
    void Process() override;
};
class MsgLoginBSRateRecv : public BattleRecv<MsgLoginBSRate, 1004> {
public:
    void Process() override;
};
class MsgHeroRecv : public BattleRecv<MsgHero, 1005> {
public:
    void Process() override;
};
class MsgSycFrameNumRecv : public BattleRecv<MsgSycFrameNum, 1006> {
public:
    void Process() override;
};
class MsgBattleOptRecv : public BattleRecv<MsgBattleOpt, 1007> {};
class MsgErrorCodeRecv : public BattleRecv<MsgErrorCode, 1008> {
public:
    // Raised for the refused hero operations.
    static constexpr int HeroOperationRefusedEvent = 202;
    void Process() override;
};
class MsgPvpInsEndRecv : public BattleRecv<MsgPvpInsEnd, 1009> {
public:
    void Process() override;
};
class MsgActionRecv : public BattleRecv<MsgAction, 1010> {
public:
    void Process() override;
};
class MsgUserReconnectOptRetRecv : public BattleRecv<MsgUserReconnectOptRet, 1011> {
public:
    void Process() override;
};
class MsgPMRecv : public BattleRecv<MsgPM, 1012> {
public:
    void Process() override;
};

template <class Record, int Id>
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
extern template class BattleRecv<MsgSimClientApplyIns, 1001>;
extern template class BattleRecv<MsgSimClientApplyInsRet, 1002>;
extern template class BattleRecv<MsgUserToken, 1003>;
extern template class BattleRecv<MsgLoginBSRate, 1004>;
extern template class BattleRecv<MsgHero, 1005>;
extern template class BattleRecv<MsgSycFrameNum, 1006>;
extern template class BattleRecv<MsgBattleOpt, 1007>;
extern template class BattleRecv<MsgErrorCode, 1008>;
extern template class BattleRecv<MsgPvpInsEnd, 1009>;
extern template class BattleRecv<MsgAction, 1010>;
extern template class BattleRecv<MsgUserReconnectOptRet, 1011>;
extern template class BattleRecv<MsgPM, 1012>;
extern template class BattleSend<MsgSimClientApplyIns, 1001>;
extern template class BattleSend<MsgSimClientApplyInsRet, 1002>;
extern template class BattleSend<MsgUserToken, 1003>;
extern template class BattleSend<MsgLoginBSRate, 1004>;
extern template class BattleSend<MsgHero, 1005>;
extern template class BattleSend<MsgSycFrameNum, 1006>;
extern template class BattleSend<MsgBattleOpt, 1007>;
extern template class BattleSend<MsgErrorCode, 1008>;
extern template class BattleSend<MsgPvpInsEnd, 1009>;
extern template class BattleSend<MsgAction, 1010>;
extern template class BattleSend<MsgUserReconnectOptRet, 1011>;
extern template class BattleSend<MsgPM, 1012>;

using MsgSimClientApplyInsSend = BattleSend<MsgSimClientApplyIns, 1001>;
using MsgSimClientApplyInsRetSend = BattleSend<MsgSimClientApplyInsRet, 1002>;
using MsgUserTokenSend = BattleSend<MsgUserToken, 1003>;
using MsgLoginBSRateSend = BattleSend<MsgLoginBSRate, 1004>;
using MsgHeroSend = BattleSend<MsgHero, 1005>;
using MsgSycFrameNumSend = BattleSend<MsgSycFrameNum, 1006>;
using MsgBattleOptSend = BattleSend<MsgBattleOpt, 1007>;
using MsgErrorCodeSend = BattleSend<MsgErrorCode, 1008>;
using MsgPvpInsEndSend = BattleSend<MsgPvpInsEnd, 1009>;
using MsgActionSend = BattleSend<MsgAction, 1010>;
using MsgUserReconnectOptRetSend = BattleSend<MsgUserReconnectOptRet, 1011>;
using MsgPMSend = BattleSend<MsgPM, 1012>;

}  // namespace GameMsg
