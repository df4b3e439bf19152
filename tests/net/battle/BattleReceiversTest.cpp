// What each battle message does on the main thread when its receiver is processed: battle data,
// the scene's calls, the battle watch, event 202, the Lua UI, the log.
#include "net/battle/BattleReceivers.h"

#include "battle/data/BattleDataMgr.h"
#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "engine/EventDispatcher.h"
#include "net/battle/GameBattleSocketFactories.h"
#include "net/codec/ProtoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test fills a receiver's msg by hand and calls Process itself, so neither decoding nor a
// socket takes part. The effects are then read back from the battle data, the recorded scene
// calls, the texts sent to the UI and the captured log. The battle data is one instance for the
// whole process, so it is renewed before each test and disposed of after it.
class BattleReceiversTest : public Testing::NetFixture {
protected:
    BattleReceiversTest() {
        gi->LoadMap(Context(Engine::WorldType::Battle, "", 0));
        // Fresh battle data: an earlier test in this process may have left its flags set.
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
        // Fetched only after the Dispose above: the tests keep this pointer and must look at the
        // same instance the receivers write to.
        data = BattleDataMgr::Instance();
        data->SetOwnCamp(1);
    }
    // Runs before the base fixture's destructor, so the battle data goes while the fixture's own
    // members still exist.
    ~BattleReceiversTest() override {
        data->Dispose();
        BattleDataMgr::ReleaseDisposed();
    }
    BattleDataMgr* data = nullptr;
};

// Counts the hero-operation refusals raised.
struct RefusalCounter {
    void Refused() { ++count; }
    int count = 0;
};

TEST_F(BattleReceiversTest, ErrorCodesOfRefusedHeroOperationsRaiseEvent202Once) {
    RefusalCounter counter;
    const Act<> handler(&counter, &RefusalCounter::Refused);
    // The global dispatcher outlives this test while counter lives on its stack, so the same
    // handler must be unregistered at the end. The checks in the loop are EXPECTs, which do not
    // return early and skip that step.
    Engine::EventDispatcher::Global().Regist(GameMsg::MsgErrorCodeRecv::HeroOperationRefusedEvent, handler);
    struct Case {
        GameMsg::MsgErrorCode::ErrorType code;
        int events;
    };
    // Of these codes only the compose, change and copy failures raise the event; the others are
    // just logged.
    const Case cases[] = {{GameMsg::MsgErrorCode::errorPosFull, 0},
                          {GameMsg::MsgErrorCode::errorComposeFail, 1},
                          {GameMsg::MsgErrorCode::errorChangeFail, 1},
                          {GameMsg::MsgErrorCode::errorStrengthFail, 0},
                          {GameMsg::MsgErrorCode::errorCopyFail, 1},
                          {GameMsg::MsgErrorCode::errorUpStarFail, 0},
                          {GameMsg::MsgErrorCode::errorCastSupperSkillFail, 0}};
    for (const Case& c : cases) {
        // Reset for each code, so a count of 1 means raised exactly once by this code and not left
        // over from an earlier one.
        counter.count = 0;
        GameMsg::MsgErrorCodeRecv r;
        r.msg.ErrorCode = c.code;
        Testing::LogCapture logs;
        r.Process();
        EXPECT_EQ(counter.count, c.events) << c.code;
        EXPECT_TRUE(logs.Has(Host::LogType::Log, "Receiver MsgID:1008")) << c.code;
    }
    Engine::EventDispatcher::Global().UnRegist(GameMsg::MsgErrorCodeRecv::HeroOperationRefusedEvent, handler);
}

TEST_F(BattleReceiversTest, ActionsTellTheUIOfExpressionsAndLogAFailedVersionCheck) {
    // A null warning or error means that no line of that level may be logged at all.
    struct Case {
        GameMsg::MsgAction::ActionType action;
        std::uint32_t id1, id2;
        std::vector<std::string> sent;
        const char* warning;
        const char* error;
    };
    // For a talk, IdData1 is the expression and IdData2 tells whether it is the player's own: 7
    // with 1 gives (true,7), 8 with 0 gives (false,8). For the version check IdData1 is the result
    // code, where 0 stays silent and 3 is logged as an error.
    const Case cases[] = {
        {GameMsg::MsgAction::actionTalk,
         7,
         1,
         {"CmdReceiveExpression(true,7)"},
         "receive actionTalk! id:7 isself:YES",
         nullptr},
        {GameMsg::MsgAction::actionTalk,
         8,
         0,
         {"CmdReceiveExpression(false,8)"},
         "receive actionTalk! id:8 isself:NO",
         nullptr},
        {GameMsg::MsgAction::actionMD5Check, 0, 0, {}, nullptr, nullptr},
        {GameMsg::MsgAction::actionMD5Check, 3, 0, {}, nullptr, "Server Version Check Error,Code=3"},
        {GameMsg::MsgAction::actionSendBattleDataOver, 0, 0, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        GameMsg::MsgActionRecv r;
        r.msg.Action = c.action;
        r.msg.IdData1 = c.id1;
        r.msg.IdData2 = c.id2;
        Testing::LogCapture logs;
        r.Process();
        EXPECT_EQ(TakeSent(), c.sent) << c.id1;
        EXPECT_EQ(logs.Count(Host::LogType::Warning), c.warning ? 1 : 0) << c.id1;
        if (c.warning) {
            EXPECT_TRUE(logs.Has(Host::LogType::Warning, c.warning));
        }
        EXPECT_EQ(logs.Count(Host::LogType::Error), c.error ? 1 : 0) << c.id1;
        if (c.error) {
            EXPECT_TRUE(logs.Has(Host::LogType::Error, c.error));
        }
    }
}

TEST_F(BattleReceiversTest, LoginAndStartMessagesSetTheBattleDataAndCallTheScene) {
    // Two entries to start with, so that the empty list below shows the accepted token cleared
    // them.
    data->HeroesInfo.resize(2);
    GameMsg::MsgUserTokenRecv ok;
    ok.msg.Action = GameMsg::MsgUserToken::ACTION_OK;
    ok.Process();
    EXPECT_TRUE(data->isCheckToken);
    EXPECT_TRUE(data->HeroesInfo.empty());
    GameMsg::MsgUserTokenRecv failed;
    failed.msg.Action = GameMsg::MsgUserToken::ACTION_FAILED;
    failed.Process();
    EXPECT_FALSE(data->isCheckToken);

    // A finished rate changes nothing here: no scene call and no all-users flag.
    GameMsg::MsgLoginBSRateRecv rate;
    rate.msg.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    rate.Process();
    EXPECT_TRUE(Testing::SceneCalls::calls.empty());
    EXPECT_FALSE(data->isAllUser);
    rate.msg.Action = GameMsg::MsgLoginBSRate::ACTION_ALL_USER;
    rate.Process();
    EXPECT_TRUE(data->isAllUser);
    rate.msg.Action = GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT;
    rate.msg.IsClientReconnect = 1;
    rate.Process();
    rate.msg.IsClientReconnect = 0;
    rate.Process();
    // The complete list in order, so it also shows that each message made a single call and that
    // IsClientReconnect alone chose between the two starts.
    EXPECT_EQ(Testing::SceneCalls::calls,
              (std::vector<std::string>{"InitBattleWorld", "StartBattle(reconnect)", "StartBattle"}));
}

TEST_F(BattleReceiversTest, TicksRestartTheBattleWatchOnlyWhileTheBattleRuns) {
    NetDriver::Connection* conn = Battle();
    ASSERT_NE(conn->heartbeat, nullptr);
    conn->heartbeat->Init(1.0f, 1.0f);
    conn->heartbeat->Start();
    // Three updates of one second against an interval of one second bring the retry count to 3,
    // which gives the ticks something to reset.
    for (int i = 0; i < 3; ++i) conn->heartbeat->OnUpdate(1.0f);
    GameMsg::MsgSycFrameNumRecv tick;
    // The idle state has to come first: once a tick has reset the count to 0, an ignored tick
    // could no longer be told from an effective one.
    data->battleState = MsgBattleState::None;
    tick.Process();
    EXPECT_EQ(conn->heartbeat->CurRetryTimes(), 3);
    data->battleState = MsgBattleState::Start;
    tick.Process();
    EXPECT_EQ(conn->heartbeat->CurRetryTimes(), 0);
}

TEST_F(BattleReceiversTest, AnInstanceAnswerLogsInAsItsLastUser) {
    Battle()->Connect();  // a transport object that never connects
    GameMsg::MsgSimClientApplyInsRetRecv r;
    r.msg.Result = true;
    // Two different ids, so the test can tell which one is taken. With Result true the list must
    // not be empty, or Process fails.
    r.msg.UserPsId = {"first", "second"};
    Testing::LogCapture logs;
    r.Process();
    EXPECT_EQ(data->selfPsUser, "second");
    // The refused send is the evidence that a login was attempted: the warning carries its id,
    // 1003.
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "Send msg error id = 1003, battle connection not connected"));
    r.msg.Result = false;
    // Cleared because "second" from the first run would otherwise remain. UserPsId is still
    // filled, so only the false Result keeps the user unset.
    data->selfPsUser.clear();
    r.Process();
    EXPECT_TRUE(data->selfPsUser.empty());
}

TEST_F(BattleReceiversTest, ADebugTextIsLoggedAsJson) {
    GameMsg::MsgPMRecv r;
    r.msg.Words = "hello";
    Testing::LogCapture logs;
    r.Process();
    EXPECT_TRUE(logs.Has(Host::LogType::Log, " <color=#00DD19>Battle PM:{\"Words\":\"hello\"}</color>"));
}

}  // namespace

namespace {

// The factories answer exactly the ids of the message table, each with the part of its id; any
// other id is logged and answered with nothing. Every decoded message has a receiver.
TEST(BattleFactoriesTest, AnswerExactlyTheIdsOfTheMessageTable) {
    GameMsg::GameBattleSocketReceiverFactory receivers;
    GameMsg::GameBattleSocketSenderFactory senders;
    const std::vector<int> table = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012};
    // The range passes the table on both sides, 990 to 1000 below it and 1013 to 1020 above it, so
    // an id answered by mistake next to the table is noticed.
    for (int id = 990; id <= 1020; ++id) {
        SCOPED_TRACE(id);
        const bool listed = std::find(table.begin(), table.end(), id) != table.end();
        Testing::LogCapture logs;
        const auto receiver = receivers.CreateReceiver(id);
        const auto sender = senders.CreateSender(id);
        // ASSERT rather than EXPECT, since the pointers are dereferenced below for listed ids.
        ASSERT_EQ(receiver != nullptr, listed);
        ASSERT_EQ(sender != nullptr, listed);
        // 1011 is the exception: it has a receiver and a sender, yet its body is not decoded.
        EXPECT_EQ(GameMsg::IsDecodedBattleMsg(id), listed && id != 1011);
        if (listed) {
            EXPECT_EQ(receiver->MsgID(), id);
            EXPECT_EQ(sender->MsgID(), id);
        } else {
            EXPECT_TRUE(logs.Has(Host::LogType::Warning, "ResvMsg Not Work By Type: " + std::to_string(id) + " "));
            EXPECT_TRUE(logs.Has(Host::LogType::Warning, "SendMsg Not Work By Type: " + std::to_string(id) + " "));
        }
    }
    // The ping id lies outside the table, so no sender is made for it either.
    EXPECT_EQ(senders.CreateSender(GameMsg::BattleMsg::_MSG_PING), nullptr);
}

}  // namespace
