/*
 * Applies the battle messages the client handles itself, and moves message bodies between frames
 * and records. The login answers set the token state in BattleDataMgr, and the rate message has
 * the scene build its world or start the battle. Other messages feed the heartbeat, the UI or the
 * log. The connection and the scene are looked up at each use, because they belong to the running
 * world and may be absent.
 */
#include "net/battle/BattleReceivers.h"

#include "app/UIHelper.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "engine/EventDispatcher.h"
#include "engine/world/World.h"
#include "net/Connection.h"
#include "net/NetSystem.h"
#include "net/battle/BattleLogicLink.h"
#include "net/battle/BattleTestSettings.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/ProtoBufShared.h"

#include <stdexcept>

namespace GameMsg {
namespace {

NetDriver::Connection* BattleConn() {
    Engine::World* world = Engine::World::Instance;
    return world && world->NetSystem ? world->NetSystem->BattleConnection() : nullptr;
}

NetDriver::IBattleSceneLink* Scene() {
    Engine::World* world = Engine::World::Instance;
    // Null also when the current game mode does not implement IBattleSceneLink, so callers skip
    // the scene step in other modes.
    return world ? dynamic_cast<NetDriver::IBattleSceneLink*>(world->CurrGame) : nullptr;
}

}  // namespace

template <class Record, int Id>
bool BattleRecv<Record, Id>::Read(const NetDriver::BaseStructRecv& view, std::string& error) {
    return NetDriver::ProtoBufShared::ReadBody(view, msg, error);
}

template <class Record, int Id>
bool BattleSend<Record, Id>::Send(NetDriver::BaseStructSend& frame) {
    // A null record, left by a Build that refused its data, fails here before anything is written.
    return msg && NetDriver::ProtoBufShared::WriteBody(*msg, frame);
}

// The bodies of Read and Send are visible only here, so each message in the table is instantiated
// here. The header's extern declarations rely on it, and other files would not link without it.
#define QUOR_BATTLE_MESSAGE(Record, Id, Decoded) \
    template class BattleRecv<Record>;           \
    template class BattleSend<Record>;
QUOR_BATTLE_MESSAGES(QUOR_BATTLE_MESSAGE)
#undef QUOR_BATTLE_MESSAGE

void MsgSimClientApplyInsRecv::Process() { throw std::logic_error("MsgSimClientApplyInsRecv.Process not implemented"); }

void MsgSimClientApplyInsRetRecv::Process() {
    if (!msg.Result) return;
    // back() on an empty list is undefined. The exception is caught and logged by the handler's
    // ProcessMsg.
    if (msg.UserPsId.empty()) throw std::out_of_range("MsgSimClientApplyInsRet: UserPsId is empty");
    BattleDataMgr::Instance()->selfPsUser = msg.UserPsId.back();
    MsgUserToken token;
    // Second step of the direct battle's login: the last id in the list becomes the own user and
    // goes into the token request.
    token.Action = MsgUserToken::ACTION_REQUEST;
    token.PsUser = msg.UserPsId.back();
    token.Token = NetDriver::BattleTestSettings::Token();
    if (auto* conn = BattleConn()) conn->SendMessage(BattleMsg::_MSG_USER_TOKEN, token);
}

void MsgUserTokenRecv::Process() {
    BattleDataMgr* data = BattleDataMgr::Instance();
    if (msg.Action == MsgUserToken::ACTION_OK) {
        // Hero data is dropped only when the token is accepted; a refusal leaves it as it was.
        data->ClearHeroesInfo();
        data->isCheckToken = true;
    } else if (msg.Action == MsgUserToken::ACTION_FAILED) {
        data->isCheckToken = false;
    }
}

void MsgLoginBSRateRecv::Process() {
    if (msg.Action == MsgLoginBSRate::ACTION_INS_START_BAT) {
        if (auto* scene = Scene()) scene->StartBattle(msg.IsClientReconnect == 1);
    } else if (msg.Action == MsgLoginBSRate::ACTION_ALL_USER) {
        // Set before the scene is asked, so the flag stands even when no scene is there to build.
        BattleDataMgr::Instance()->isAllUser = true;
        if (auto* scene = Scene()) scene->InitBattleWorld();
    }
}

void MsgHeroRecv::Process() { BattleDataMgr::Instance()->SetBattleData(msg.Infolist, static_cast<int>(msg.RndSeed)); }

void MsgSycFrameNumRecv::Process() {
    // A frame number counts as a heartbeat only while the battle is in its Start state.
    if (BattleDataMgr::Instance()->battleState != MsgBattleState::Start) return;
    NetDriver::Connection* conn = BattleConn();
    if (conn && conn->heartbeat) conn->heartbeat->OnHeartBeatRecv(0);
}

void MsgErrorCodeRecv::Process() {
    Engine::EngineLogger::LogRecvMsg(*this, Engine::EngineLogger::INFO);
    // These three codes also raise the refusal event; other codes are only logged.
    if (msg.ErrorCode == MsgErrorCode::errorComposeFail || msg.ErrorCode == MsgErrorCode::errorChangeFail ||
        msg.ErrorCode == MsgErrorCode::errorCopyFail)
        Engine::EventDispatcher::Global().DispatchEvent(HeroOperationRefusedEvent);
}

void MsgPvpInsEndRecv::Process() { Engine::EngineLogger::LogRecvMsg(*this, Engine::EngineLogger::INFO); }

void MsgActionRecv::Process() {
    Engine::EngineLogger::LogRecvMsg(*this, Engine::EngineLogger::INFO);
    if (msg.Action == MsgAction::actionTalk) {
        // IdData2 is compared with the own camp: if both are 2, the expression is shown as the
        // player's own.
        const bool self = msg.IdData2 == static_cast<std::uint32_t>(BattleDataMgr::Instance()->OwnCamp());
        Engine::EngineLogger::LogWarningFormat("receive actionTalk! id:{0} isself:{1}", msg.IdData1,
                                               self ? "YES" : "NO");
        UI::UIHelper::CallLuaFunc("CmdReceiveExpression", {self, static_cast<int>(msg.IdData1)});
    } else if (msg.Action == MsgAction::actionMD5Check && msg.IdData1 != 0) {
        // Reached only with a nonzero code; a check that returns 0 passes silently.
        Engine::EngineLogger::LogErrorFormat("Server Version Check Error,Code={0}", msg.IdData1);
    }
}

void MsgUserReconnectOptRetRecv::Process() { Engine::EngineLogger::LogRecvMsg(*this, Engine::EngineLogger::INFO); }

void MsgPMRecv::Process() {
    Engine::EngineLogger::LogFormat(" <color=#00DD19>Battle PM:{0}</color>", msg.ToJsonText());
}

}  // namespace GameMsg
