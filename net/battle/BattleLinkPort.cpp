/*
 * Turns the battle scene's requests into messages or link actions on the running world's battle
 * connection. Apart from StartUnloadBattle, each request first asks Battle for the connection and
 * ends there if none is found. Senders keep only a pointer to the record they are given, so a
 * record must stay alive until its send is over. Those held as members are reset before each use.
 */
#include "net/battle/BattleLinkPort.h"

#include "app/UIGameClient.h"
#include "app/UIHelper.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/World.h"
#include "net/Connection.h"
#include "net/HeartBeatBase.h"
#include "net/NetSystem.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgLoginBSRate.h"
#include "util/MainThread.h"

namespace NetDriver {
namespace {

// Zero and negative values become 0; a plain cast would turn -1 into 4294967295.
std::uint32_t CurrentFrame() {
    const int frame = Engine::BattleEntity::CurrentFrameRate();
    return frame > 0 ? static_cast<std::uint32_t>(frame) : 0u;
}

}  // namespace

BattleLinkPort& BattleLinkPort::Program() {
    // Built on the first call and kept until the program ends.
    static BattleLinkPort port;
    return port;
}

Connection* BattleLinkPort::Battle(std::string_view what) {
    QUOR_ASSERT_MAIN_THREAD("BattleLinkPort");
    Engine::World* world = Engine::World::Instance;
    // A world without a network system is treated like no world at all: null, with a warning.
    Connection* conn = world && world->NetSystem ? world->NetSystem->BattleConnection() : nullptr;
    if (!conn) Engine::EngineLogger::LogWarningFormat("{0}: no battle connection", what);
    return conn;
}

void BattleLinkPort::SendRateDone() {
    Connection* conn = Battle("SendRateDone");
    if (!conn) return;
    GameMsg::MsgLoginBSRate rate;
    rate.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    conn->SendMessage(GameMsg::BattleMsg::_MSG_LOGINBS_RATE, rate);
}

void BattleLinkPort::Disconnect() {
    if (Connection* conn = Battle("Disconnect")) conn->Disconnect();
}

void BattleLinkPort::ActiveClose() {
    if (Connection* conn = Battle("ActiveClose")) conn->ActiveClose();
}

void BattleLinkPort::StartHeartbeat() {
    Connection* conn = Battle("StartHeartbeat");
    if (!conn || !conn->heartbeat) return;
    // The same values as in BattleConnection::OnConnected; change them together, or the watch will
    // depend on who started it last.
    conn->heartbeat->Init(1.0f, 1.0f);
    conn->heartbeat->Start();
}

void BattleLinkPort::StartUnloadBattle() { UI::UIGameClient::StartUnloadBattle(); }

void BattleLinkPort::SendSurrender() {
    Connection* conn = Battle("SendSurrender");
    if (!conn) return;
    // Resets the whole reused record, so nothing from an earlier surrender is sent again.
    surrender_ = GameMsg::MsgAction();
    surrender_.Action = GameMsg::MsgAction::actionRetreat;
    surrender_.FrameNum = CurrentFrame();
    conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, surrender_);
}

void BattleLinkPort::SendExpression(int expressionId) {
    Connection* conn = Battle("SendExpression");
    if (!conn) return;
    GameMsg::MsgAction talk;
    talk.Action = GameMsg::MsgAction::actionTalk;
    // MsgActionRecv reads the expression back from this same field.
    talk.IdData1 = static_cast<std::uint32_t>(expressionId);
    conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, talk);
}

void BattleLinkPort::SelectAttackPattern(int pattern, int camp) {
    Connection* conn = Battle("SelectAttackPattern");
    if (!conn) return;
    pattern_ = GameMsg::MsgBattleOpt();
    pattern_.Action = GameMsg::MsgBattleOpt::actionSelectTargetType;
    pattern_.FrameNum = CurrentFrame();
    pattern_.IdUser = static_cast<std::uint32_t>(BattleDataMgr::Instance()->SelfIdUser());
    pattern_.Data1 = static_cast<std::uint32_t>(pattern);
    // The camp counts only for pattern 2: pattern 2 with camp 3 sends 2 and 3, while pattern 1
    // with camp 3 sends 1 and 0.
    pattern_.Data2 = pattern == 2 ? static_cast<std::uint32_t>(camp) : 0u;
    conn->SendMessage(GameMsg::BattleMsg::_MSG_BATTLE_OPT, pattern_);
    // The UI changes at once, without waiting for an answer to the message.
    UI::UIHelper::CallLuaFunc("CmdTargetTypeChange", {pattern});
}

void BattleLinkPort::SendBattlePM(std::string_view words) {
    Connection* conn = Battle("SendBattlePM");
    if (!conn) return;
    pm_ = GameMsg::MsgPM();
    // The view may not outlive the call, so the reused record takes its own copy.
    pm_.Words = std::string(words);
    conn->SendMessage(GameMsg::BattleMsg::_MSG_PM, pm_);
}

}  // namespace NetDriver
