/*
 * Plays the battle server inside the client: messages from the battle link and player commands go
 * in, and framed answers come back through the link's own handler. The token message is answered
 * with an acknowledgement, both rosters and a loading-rate message; a loading-rate message is
 * answered with the start signal. After that, Update turns engine time into numbered frame ticks,
 * and OnSendCmd turns commands into operations stamped with the latest frame number. Every answer
 * leaves through SendMsg, which reuses one frame buffer. The rosters sent at login are kept in
 * infos, because a later buy looks up the player's hero types there.
 */
#include "battle/SimulateServer.h"

#include "battle/GuideBattleScene.h"
#include "battle/data/BattleDataMgr.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "net/SocketEventHandler.h"
#include "net/SocketReceiverFactory.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"
#include "util/MainThread.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Quor {

namespace {

using GameMsg::MsgBattleOpt;
constexpr std::uint32_t kDefaultSeed = 1500;

// An operation's value: the argument read back as an unsigned number; 0 when missing or negative.
std::uint32_t Arg(std::span<const CmdArg> args, std::size_t index) {
    // Values above the 32-bit range also give 0 instead of wrapping. For example, -1 and
    // 4294967296 both become 0, while 7 stays 7.
    if (index >= args.size() || args[index].IsNull()) return 0;
    const std::int64_t v = args[index].Value();
    return v < 0 || v > UINT32_MAX ? 0u : static_cast<std::uint32_t>(v);
}

}  // namespace

SimulateServer::SimulateServer(NetDriver::SocketEventHandler& handler, NetDriver::SocketSenderFactory& senders)
    : eventHandler(&handler), senderFactory(&senders) {
    // Registers the server in both places that look for it: Instance() and the battle logic, which
    // passes player commands to OnSendCmd.
    instance = this;
    MainLogic::SetSimulateServer(this);
}

SimulateServer::~SimulateServer() { SimulateServer::Dispose(); }

// Only stores the factory. A server is made later, when the link calls it with its own handler and
// senders, which the server keeps as plain pointers and does not own.
void SimulateServer::Install() {
    NetDriver::BattleSimulateConnection::MakeServer =
        [](NetDriver::BattleSimulateConnection& link) -> std::unique_ptr<NetDriver::ISimulateServer> {
        if (!link.eventHandler || !link.senderFactory) {
            Engine::EngineLogger::LogError("SimulateServer: the simulated battle link has no handler or senders");
            return nullptr;
        }
        return std::make_unique<SimulateServer>(*link.eventHandler, *link.senderFactory);
    };
}

void SimulateServer::Dispose() {
    // Runs once, whether called directly or by the destructor. From then on OnRecvMsg, OnSendCmd
    // and Update return at once, so a disposed server sends nothing more.
    if (disposed) return;
    disposed = true;
    // The check leaves the pointer alone if a newer server has already replaced this one.
    if (instance == this) instance = nullptr;
    MainLogic::SetSimulateServer(nullptr);
}

void SimulateServer::SendMsg(int msgID, const GameMsg::BattleRecord& record) {
    // An id without a sender, a record the sender refuses to build from, or a failed write drops
    // the message silently; the handler then sees nothing.
    std::unique_ptr<NetDriver::ISender> sender = senderFactory->CreateSender(msgID);
    if (!sender) return;
    const GameMsg::BattleRecord* payload = &record;
    if (!sender->Build(payload)) return;
    sendCache.Reset(sender->MsgID());
    if (!sender->Send(sendCache)) return;
    sendCache.package();
    // The frame stays in sendCache, unmoved, for the whole call.
    eventHandler->OnRead(sendCache.buffer.data(), static_cast<int>(sendCache.buffer.size()),
                         static_cast<std::uint16_t>(msgID));
}

GameMsg::MsgHero::HEROINFO SimulateServer::Roster(bool ai, const std::string& psUser) const {
    const GuideBattleScene* scene = GuideBattleScene::Current();
    // Outside a guide scene the decks come from row 1.
    const int row = scene ? scene->GetStartStep() : 1;
    const std::vector<int> deck = StaticConfigUtil::GetGuideIntArray(row, ai ? "AiInfo" : "SelfInfo");
    GameMsg::MsgHero::HEROINFO info;
    // Only the pairs the row holds: an odd length leaves the last type without a level.
    for (std::size_t i = 0; i + 1 < deck.size() && i < 10; i += 2) {
        info.HeroTypeId.push_back(static_cast<std::uint32_t>(deck[i]));
        info.HeroLev.push_back(static_cast<std::uint32_t>(deck[i + 1]));
    }
    for (std::size_t i = 10; i < deck.size(); ++i)
        info.InitiativeTalentId.push_back(static_cast<std::uint32_t>(deck[i]));
    info.Camp = ai ? 1 : 0;
    info.Iduser = ai ? AI_ID : PLAYER_ID;
    info.IduserPs = ai ? psUser + "_ai" : psUser;
    if (const Config::ConfigModeBaseUnit* mode = BattleDataMgr::Instance()->ModeUnit()) {
        // Negative config values are raised to 0 before the cast, which would otherwise turn them
        // into huge unsigned numbers. The opponent gets a thousand times the player's life: 3
        // becomes 3000. Without a mode row, life and money keep the record's defaults.
        const auto life = static_cast<std::uint32_t>(std::max(0, mode->masterhealth()));
        info.Life = ai ? life * 1000u : life;
        info.Money = static_cast<std::uint32_t>(std::max(0, mode->initialenergy()));
    }
    return info;
}

void SimulateServer::AnswerToken(const GameMsg::BattleRecord& record) {
    const auto* token = dynamic_cast<const GameMsg::MsgUserToken*>(&record);
    // A record of another type or a token without a name still gets the full answer, with an empty
    // name.
    const std::string psUser = token && token->PsUser ? *token->PsUser : std::string();

    GameMsg::MsgUserToken ok;
    ok.Action = GameMsg::MsgUserToken::ACTION_OK;
    SendMsg(GameMsg::BattleMsg::_MSG_USER_TOKEN, ok);

    GameMsg::MsgHero heroes;
    heroes.Infolist = {Roster(false, psUser), Roster(true, psUser)};
    const std::vector<int> event = StaticConfigUtil::GetGuideIntArray(1, "Event");
    // The seed is the second number of row 1's event, and only when the event has exactly two
    // entries; otherwise the default is used.
    heroes.RndSeed = event.size() == 2 ? static_cast<std::uint32_t>(event[1]) : kDefaultSeed;
    heroes.FrameNum = 0;
    // Kept before the send, because the handler runs inside SendMsg and infos must already match
    // what it is given.
    infos = heroes.Infolist;
    SendMsg(GameMsg::BattleMsg::_MSG_HERO, heroes);

    GameMsg::MsgLoginBSRate all;
    all.Action = GameMsg::MsgLoginBSRate::ACTION_ALL_USER;
    SendMsg(GameMsg::BattleMsg::_MSG_LOGINBS_RATE, all);
}

void SimulateServer::OnRecvMsg(int msgID, const GameMsg::BattleRecord& record) {
    QUOR_ASSERT_MAIN_THREAD("SimulateServer::OnRecvMsg");
    if (disposed) return;
    if (msgID == GameMsg::BattleMsg::_MSG_USER_TOKEN) {
        AnswerToken(record);
    } else if (msgID == GameMsg::BattleMsg::_MSG_LOGINBS_RATE) {
        const auto* rate = dynamic_cast<const GameMsg::MsgLoginBSRate*>(&record);
        if (!rate) return;
        // Works on a copy, so every field but the action goes back as it was received.
        GameMsg::MsgLoginBSRate start = *rate;
        start.Action = GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT;
        SendMsg(GameMsg::BattleMsg::_MSG_LOGINBS_RATE, start);
    }
}

void SimulateServer::Update(float deltaSeconds) {
    if (disposed || suspend) return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative times.
    if (!(deltaSeconds > 0.0f)) return;
    // Time is added in whole milliseconds, which keeps the comparison and subtraction exact. A
    // step of 0.25 s adds 250: two ticks are sent and 50 stays for the next call.
    tickElapseTime += std::round(static_cast<double>(deltaSeconds) * 1000.0);
    int ticks = 0;
    while (tickElapseTime >= tickIntervalTime) {
        // Reached only when ten ticks are out and at least one more is due. A step of 2.53 s from
        // zero sends ten ticks, leaves 1530, and carries on with 30.
        if (ticks == MaxTicksPerUpdate) {
            // A stall: the rest of it is not made up for, only the fraction carries.
            tickElapseTime = std::fmod(tickElapseTime, tickIntervalTime);
            break;
        }
        tickElapseTime = std::max(0.0, tickElapseTime - tickIntervalTime);
        SendTick();
        ++ticks;
    }
}

void SimulateServer::SendTick() {
    syncFrameMsg = GameMsg::MsgSycFrameNum{};
    // Incremented before use, so the first tick is frame 1. Operations sent before it carry frame
    // 0.
    syncFrameMsg.FrameNum = ++frameNum;
    SendMsg(GameMsg::BattleMsg::_MSG_SYC_FRAME_NUM, syncFrameMsg);
}

void SimulateServer::SendOpt(std::uint32_t user, MsgBattleOpt::ActionType action, std::uint32_t data1,
                             std::uint32_t data2) {
    // Starts from a fresh message so that nothing of the previous operation remains in fields not
    // set here.
    optMsg = MsgBattleOpt{};
    optMsg.FrameNum = frameNum;
    optMsg.IdUser = user;
    optMsg.Action = action;
    optMsg.Data1 = data1;
    optMsg.Data2 = data2;
    optMsg.Data3 = 0;
    SendMsg(GameMsg::BattleMsg::_MSG_BATTLE_OPT, optMsg);
}

void SimulateServer::OnSendCmd(EN_BATTLE_UI_TO_DLL action, const std::uint32_t* id, std::span<const CmdArg> args) {
    QUOR_ASSERT_MAIN_THREAD("SimulateServer::OnSendCmd");
    if (disposed) return;
    using A = EN_BATTLE_UI_TO_DLL;
    if (id) {
        // A command with an explicit user id is honoured for the super skill only, and is cast in
        // that user's name. Without an id, the commands below act for the player.
        if (action == A::ACT_TYPE_UI_TALENT_SKILL) SendOpt(*id, MsgBattleOpt::actionCastSupperSkill, Arg(args, 1), 0);
        return;
    }
    switch (action) {
        case A::ACT_TYPE_UI_BUY: {
            const GuideBattleScene* scene = GuideBattleScene::Current();
            // The buy is scripted: the row after the current step names a deck slot and a cell,
            // and the command's own arguments are not read. An event of {2, 7} buys the player's
            // third hero type into cell 7.
            const int row = scene ? scene->StepId() + 1 : 1;
            const std::vector<int> event = StaticConfigUtil::GetGuideIntArray(row, "Event");
            std::uint32_t type = 0, cell = 0;
            // A deck slot outside the player's five leaves the choice to the battle library.
            if (event.size() >= 2 && event[0] >= 0 && event[0] <= 4) {
                for (const auto& info : infos)
                    if (info.Iduser == PLAYER_ID) {
                        const auto slot = static_cast<std::size_t>(event[0]);
                        // A roster shorter than the slot gives type 0, while the cell is still
                        // taken from the event.
                        type = slot < info.HeroTypeId.size() ? info.HeroTypeId[slot] : 0;
                        break;
                    }
                cell = static_cast<std::uint32_t>(std::max(0, event[1]));
            }
            SendOpt(PLAYER_ID, MsgBattleOpt::actionBuyCard, type, cell);
            break;
        }
        case A::ACT_TYPE_UI_COMPOSE:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionComposeCard, Arg(args, 1), Arg(args, 2));
            // Dispatched after the operation, so listeners to the guide flag run once the handler
            // has been given the compose.
            Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, 1001);
            break;
        case A::ACT_TYPE_UI_COMPOSE_UN:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionComposeCard_un, Arg(args, 1), Arg(args, 2));
            break;
        case A::ACT_TYPE_UI_COMPOSE_UPSTAR:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionComposeCard_upStar, Arg(args, 1), Arg(args, 2));
            break;
        case A::ACT_TYPE_UI_COMPOSE_COPY:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionCopy, Arg(args, 1), Arg(args, 2));
            break;
        case A::ACT_TYPE_UI_CHANGE:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionChangeCardPos, Arg(args, 1), Arg(args, 2));
            break;
        case A::ACT_TYPE_UI_TALENT_SKILL:
            SendOpt(PLAYER_ID, MsgBattleOpt::actionCastSupperSkill, Arg(args, 1), 0);
            break;
        default: break;  // pre-super-skill and the reconnect query need no answer here
    }
}

}  // namespace Quor
