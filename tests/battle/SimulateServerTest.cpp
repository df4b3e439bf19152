// The tutorial battles' local server: its answers to the login and loading messages (order and bytes),
// the rosters from the guide rows, the 100 ms frame tick, and the battle operations it makes of the
// player's and the AI's operations.
#include "battle/SimulateServer.h"

#include "app/LuaManager.h"
#include "battle/BattleSceneFixture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "net/SocketEventHandler.h"
#include "net/battle/BattleReceivers.h"
#include "net/battle/GameBattleSocketFactories.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using GameMsg::MsgBattleOpt;
using Op = EN_BATTLE_UI_TO_DLL;

// The battle link's read entry, recording each whole frame.
class FrameSink final : public NetDriver::SocketEventHandler {
public:
    FrameSink() : SocketEventHandler(nullptr) {}
    using SocketEventHandler::OnRead;
    // Copies the bytes, since the buffer belongs to the caller. The two lists grow together, so
    // types[i] is always the id of frames[i], and a test that clears one must clear the other.
    void OnRead(const std::uint8_t* buffer, int length, std::uint16_t type) override {
        frames.emplace_back(buffer, buffer + length);
        types.push_back(type);
    }
    std::vector<Bytes> frames;
    std::vector<int> types;
};

// Takes the base factory's behaviour unchanged.
class Senders final : public GameMsg::GameBattleSocketSenderFactory {};

// Reads a whole recorded frame, head included, back into its message. A failed read is reported
// with EXPECT, as ASSERT cannot be used in a function that returns a value, so the caller then
// gets whatever had been read.
template <class Recv>
decltype(Recv::msg) Decode(const Bytes& frame) {
    NetDriver::BaseStructRecv view(Recv::ID);
    view.PointAtFrame(frame.data(), static_cast<int>(frame.size()));
    Recv r;
    std::string error;
    EXPECT_TRUE(r.Read(view, error)) << error;
    return r.msg;
}

class SimulateServerTest : public Testing::BattleSceneFixture {
protected:
    // The guide rows and the battle type are in place before the server is built. Type 4 selects
    // the mode row that the life and energy checks refer to.
    SimulateServerTest() {
        lua = UI::LuaManager::Instance()->lua();
        SetRows("{ 0, 4242 }");
        Data()->SetBattleType(4);
        server = std::make_unique<Quor::SimulateServer>(sink, senders);
    }
    // The server goes first, while the guide rows it reads still exist. The Lua state comes from a
    // singleton, so the global is removed or it would stay for later tests.
    ~SimulateServerTest() override {
        server.reset();
        lua->DoString("GuideMgr = nil");
    }
    // Guide row 1 with the given "Event"; the decks hold five pairs, the player's also two talents.
    void SetRows(const std::string& event) {
        // The event text is pasted in as a Lua table. The decks alternate hero id and level for
        // five pairs, and whatever follows is talents: the player's list ends in 800001 and
        // 800002, the AI's in 7. A call replaces GuideMgr as a whole, so earlier changes to its
        // rows are lost.
        ASSERT_TRUE(lua->DoString("GuideMgr = { rows = { [1] = { Event = " + event +
                                  ", SelfInfo = { 1001, 1, 1002, 2, 1003, 3, 1004, 4, 1005, 5, 800001, 800002 },"
                                  "  AiInfo = { 1005, 1, 1004, 1, 1003, 1, 1002, 1, 1001, 1, 7 } } } }"
                                  "function GuideMgr:findGuideTable(id) return self.rows[id] end"));
    }
    // Plays the client's login. The user name matters to the tests: it comes back as the player's
    // name, and with "_ai" added as the opponent's.
    void Token() {
        GameMsg::MsgUserToken token;
        token.Action = GameMsg::MsgUserToken::ACTION_REQUEST;
        token.PsUser = "pwlax";
        token.Token = "pwlax";
        server->OnRecvMsg(1003, token);
    }
    // Battle operations in the order sent; ticks and login answers are passed over by their id.
    std::vector<MsgBattleOpt> Opts() const {
        std::vector<MsgBattleOpt> out;
        for (std::size_t i = 0; i < sink.frames.size(); ++i)
            if (sink.types[i] == 1007) out.push_back(Decode<GameMsg::MsgBattleOptRecv>(sink.frames[i]));
        return out;
    }
    // The frame numbers of the ticks sent, oldest first.
    std::vector<std::uint32_t> Ticks() const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < sink.frames.size(); ++i)
            if (sink.types[i] == 1006) out.push_back(Decode<GameMsg::MsgSycFrameNumRecv>(sink.frames[i]).FrameNum);
        return out;
    }

    LuaBind::LuaState* lua = nullptr;
    FrameSink sink;
    Senders senders;
    std::unique_ptr<Quor::SimulateServer> server;
};

TEST_F(SimulateServerTest, TheLoginIsAnsweredByTokenRostersAndAllUsersInThatOrder) {
    EXPECT_EQ(Quor::SimulateServer::Instance(), server.get());
    Token();
    ASSERT_EQ(sink.types, (std::vector<int>{1003, 1005, 1004}));
    // Length 6 (body 2 + head 4), id 1003, field 1 = ACTION_OK 2.
    EXPECT_EQ(sink.frames[0], (Bytes{0x06, 0x00, 0xEB, 0x03, 0x08, 0x02}));
    // The last answer names no user and lists no camps; the action alone tells the client that all
    // users are there.
    const auto all = Decode<GameMsg::MsgLoginBSRateRecv>(sink.frames[2]);
    EXPECT_EQ(all.Action, GameMsg::MsgLoginBSRate::ACTION_ALL_USER);
    EXPECT_EQ(all.Iduser, 0u);
    EXPECT_TRUE(all.Camp.empty());
    // Length 12, id 1004, the four single fields: Iduser 0, Action ACTION_ALL_USER 1, BattleTime 0,
    // IsClientReconnect 0.
    EXPECT_EQ(sink.frames[2], (Bytes{0x0C, 0x00, 0xEC, 0x03, 0x08, 0x00, 0x10, 0x01, 0x18, 0x00, 0x20, 0x00}));

    const auto heroes = Decode<GameMsg::MsgHeroRecv>(sink.frames[1]);
    EXPECT_EQ(heroes.RndSeed, 4242u);
    EXPECT_EQ(heroes.FrameNum, 0u);
    ASSERT_EQ(heroes.Infolist.size(), 2u);
    // The player is always the first entry, with id 100 and camp 0; the AI follows with 101 and
    // camp 1.
    const auto& me = heroes.Infolist[0];
    const auto& ai = heroes.Infolist[1];
    EXPECT_EQ(me.Iduser, 100u);
    EXPECT_EQ(me.Camp, 0u);
    EXPECT_EQ(me.IduserPs, "pwlax");
    EXPECT_EQ(me.HeroTypeId, (std::vector<std::uint32_t>{1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(me.HeroLev, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(me.InitiativeTalentId, (std::vector<std::uint32_t>{800001, 800002}));
    EXPECT_EQ(ai.Iduser, 101u);
    EXPECT_EQ(ai.Camp, 1u);
    EXPECT_EQ(ai.IduserPs, "pwlax_ai");
    EXPECT_EQ(ai.HeroTypeId, (std::vector<std::uint32_t>{1005, 1004, 1003, 1002, 1001}));
    EXPECT_EQ(ai.InitiativeTalentId, (std::vector<std::uint32_t>{7}));
    // Mode row 4: life 3 (the AI's x1000), energy 100.
    EXPECT_EQ(me.Life, 3u);
    EXPECT_EQ(ai.Life, 3000u);
    EXPECT_EQ(me.Money, 100u);
    EXPECT_EQ(ai.Money, 100u);
    // The server also keeps the rosters it has sent.
    ASSERT_EQ(server->Infos().size(), 2u);
    EXPECT_EQ(server->Infos()[0].HeroTypeId, me.HeroTypeId);
}

// With any other number of values the seed falls back to 1500. A lone 9 is not taken as the seed,
// nor is the 2 of { 1, 2, 3 }.
TEST_F(SimulateServerTest, TheSeedIsTheSecondEventValueOnlyForExactlyTwoValues) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"{ 0, 4242 }", 4242}, {"{ 9 }", 1500}, {"{ 1, 2, 3 }", 1500}, {"{}", 1500}};
    for (const auto& [event, seed] : cases) {
        SetRows(event);
        // The same server answers each login afresh, so the old frames must go or index 1 would
        // still be the first case's roster.
        sink.frames.clear();
        sink.types.clear();
        Token();
        ASSERT_EQ(sink.types.size(), 3u) << event;
        EXPECT_EQ(Decode<GameMsg::MsgHeroRecv>(sink.frames[1]).RndSeed, seed) << event;
    }
}

TEST_F(SimulateServerTest, AnOddDeckReadsOnlyItsWholePairs) {
    // Three values make one pair, 1001 at level 1. The trailing 1002 has no level and is left out
    // instead of being read with a value beyond the end.
    ASSERT_TRUE(lua->DoString("GuideMgr.rows[1].SelfInfo = { 1001, 1, 1002 }"));
    Token();
    const auto me = Decode<GameMsg::MsgHeroRecv>(sink.frames[1]).Infolist[0];
    EXPECT_EQ(me.HeroTypeId, (std::vector<std::uint32_t>{1001}));
    EXPECT_EQ(me.HeroLev, (std::vector<std::uint32_t>{1}));
}

// The client's own message comes back with just its action changed. BattleTime 9 and the camp
// entry have no meaning here; they are filled so that a dropped field would show.
TEST_F(SimulateServerTest, LoadingDoneIsSentBackAsTheStartWithItsOtherFields) {
    GameMsg::MsgLoginBSRate done;
    done.Iduser = 100;
    done.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    done.BattleTime = 9;
    done.Camp.emplace_back().Iduser = 5;
    server->OnRecvMsg(1004, done);
    ASSERT_EQ(sink.types, (std::vector<int>{1004}));
    const auto start = Decode<GameMsg::MsgLoginBSRateRecv>(sink.frames[0]);
    EXPECT_EQ(start.Action, GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT);
    EXPECT_EQ(start.Iduser, 100u);
    EXPECT_EQ(start.BattleTime, 9u);
    ASSERT_EQ(start.Camp.size(), 1u);
    EXPECT_EQ(start.Camp[0].Iduser, 5u);
    // Other messages get no answer.
    server->OnRecvMsg(1010, done);
    // The same message body under id 1010 is ignored, so the id decides whether there is an
    // answer.
    EXPECT_EQ(sink.types.size(), 1u);
}

// Elapsed time adds up in milliseconds and each full 100 sends a tick. 0.25 s gives two ticks and
// carries 50; seven updates of 16 ms make 112, so one tick and 12 carried. After 5.05 s fifty
// ticks would be due: ten are sent, forty are dropped and 50 ms stay. Zero and negative updates
// add nothing.
TEST_F(SimulateServerTest, TicksEvery100MillisecondsWithTheFractionCarried) {
    struct Case {
        std::vector<float> updates;
        std::size_t ticks;
        double carried;
    };
    const Case cases[] = {
        {{0.25f}, 2, 50.0},
        {{0.35f}, 3, 50.0},
        {{0.1f}, 1, 0.0},
        {{0.099f}, 0, 99.0},
        // A fast headless loop of 16 ms frames still ticks.
        {{0.016f, 0.016f, 0.016f, 0.016f, 0.016f, 0.016f, 0.016f}, 1, 12.0},
        // A stall sends at most ten ticks and keeps only the fraction.
        {{5.05f}, 10, 50.0},
        {{0.0f, -1.0f}, 0, 0.0},
    };
    for (const Case& c : cases) {
        sink.frames.clear();
        sink.types.clear();
        // A new server for each case, so the tick number and the carried time both start from
        // zero.
        server = std::make_unique<Quor::SimulateServer>(sink, senders);
        for (float dt : c.updates) server->Update(dt);
        const auto ticks = Ticks();
        ASSERT_EQ(ticks.size(), c.ticks) << c.updates.size() << " updates, first " << c.updates[0];
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], i + 1) << "the first tick carries 1";
        // The comparison allows a few units in the last place of a double, so the conversion from
        // float seconds must land on whole milliseconds. Multiplied as a double, 0.1f would give
        // about 100.0000015 and leave a remainder where 0.0 is expected.
        EXPECT_DOUBLE_EQ(server->TickElapseTime(), c.carried) << c.updates[0];
    }
}

TEST_F(SimulateServerTest, SuspendedTimeIsNotCountedNorMadeUp) {
    server->Update(0.05f);
    server->suspend = true;
    server->Update(3.0f);
    EXPECT_TRUE(Ticks().empty());
    // The 50 ms from before the pause are kept and the 3 seconds are not added. Another 50 ms then
    // complete the first tick; had the pause counted, more ticks would have followed.
    EXPECT_DOUBLE_EQ(server->TickElapseTime(), 50.0);
    server->suspend = false;
    server->Update(0.05f);
    EXPECT_EQ(Ticks(), (std::vector<std::uint32_t>{1}));
}

TEST_F(SimulateServerTest, OperationsBecomeBattleOperationsAtTheLastTicksFrame) {
    // Sent before any tick, so it carries frame 0. The first argument is not passed on; the next
    // two become Data1 and Data2, here 3 and 4.
    server->OnSendCmd(Op::ACT_TYPE_UI_CHANGE, nullptr, std::vector<CmdArg>{0, 3, 4});
    // 200 ms send ticks 1 and 2, so the operations below must carry frame 2.
    server->Update(0.2f);
    struct Case {
        Op op;
        std::vector<CmdArg> args;
        MsgBattleOpt::ActionType action;
        std::uint32_t data1, data2;
    };
    // Each row maps one operation to its battle action. The talent row has no third argument, and
    // its Data2 is then 0.
    const Case cases[] = {
        {Op::ACT_TYPE_UI_COMPOSE_UN, {0, 1, 2}, MsgBattleOpt::actionComposeCard_un, 1, 2},
        {Op::ACT_TYPE_UI_COMPOSE_UPSTAR, {0, 5, 6}, MsgBattleOpt::actionComposeCard_upStar, 5, 6},
        {Op::ACT_TYPE_UI_COMPOSE_COPY, {0, 7, 8}, MsgBattleOpt::actionCopy, 7, 8},
        {Op::ACT_TYPE_UI_TALENT_SKILL, {0, 1}, MsgBattleOpt::actionCastSupperSkill, 1, 0},
    };
    for (const Case& c : cases) server->OnSendCmd(c.op, nullptr, c.args);
    // No answer to these.
    server->OnSendCmd(Op::ACT_TYPE_UI_PRE_SUPER_SKILL, nullptr, std::vector<CmdArg>{0, 1});
    server->OnSendCmd(Op::ACT_TYPE_RECONNECT_QUERY_INPUT, nullptr, std::vector<CmdArg>{0});

    const auto opts = Opts();
    // One change plus the four cases; the last two operations sent must have added nothing.
    ASSERT_EQ(opts.size(), 1 + std::size(cases));
    EXPECT_EQ(opts[0].FrameNum, 0u) << "before the first tick";
    EXPECT_EQ(opts[0].Action, MsgBattleOpt::actionChangeCardPos);
    EXPECT_EQ(opts[0].Data1, 3u);
    EXPECT_EQ(opts[0].Data2, 4u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const MsgBattleOpt& o = opts[i + 1];
        EXPECT_EQ(o.FrameNum, 2u) << "the last tick sent, not a new one";
        EXPECT_EQ(o.IdUser, 100u);
        EXPECT_EQ(o.Action, cases[i].action);
        EXPECT_EQ(o.Data1, cases[i].data1);
        EXPECT_EQ(o.Data2, cases[i].data2);
        EXPECT_EQ(o.Data3, 0u);
    }
}

TEST_F(SimulateServerTest, WithAnIdOnlyTalentsAreAnsweredForThatUser) {
    // OnSendCmd takes the id by pointer, and a non-null pointer is what marks an operation as made
    // for a given user.
    const std::uint32_t ai = Quor::SimulateServer::AI_ID;
    server->OnSendCmd(Op::ACT_TYPE_UI_BUY, &ai, std::vector<CmdArg>{0});
    server->OnSendCmd(Op::ACT_TYPE_UI_COMPOSE, &ai, std::vector<CmdArg>{0, 1, 2});
    server->OnSendCmd(Op::ACT_TYPE_UI_TALENT_SKILL, &ai, std::vector<CmdArg>{0, 1});
    const auto opts = Opts();
    // The buy and the merge would both be answered without an id; with one they are ignored, and
    // the talent is sent under the given id.
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].IdUser, 101u);
    EXPECT_EQ(opts[0].Action, MsgBattleOpt::actionCastSupperSkill);
    EXPECT_EQ(opts[0].Data1, 1u);
    // Through the bridge: an operation with an id reaches only this server.
    MainLogic::SendCmdToDll(Op::ACT_TYPE_UI_TALENT_SKILL, ai, {1, 0});
    EXPECT_EQ(Opts().size(), 2u);
    // The bridge must not also pass the operation to the library.
    EXPECT_TRUE(Lines("halvex.SendCmd").empty());
}

TEST_F(SimulateServerTest, ABuyTakesTheDeckSlotAndCellOfTheNextStepsRow) {
    // The login comes first because it fills the server's rosters. Changing the event afterwards,
    // as each case does, shows that the row is read at the time of the buy.
    Token();
    struct Case {
        const char* event;
        std::uint32_t type, cell;
    };
    // Without a tutorial scene the row is 1.
    const Case cases[] = {
        {"{ 2, 6 }", 1003, 6}, {"{ 4, 0 }", 1005, 0}, {"{ 5, 6 }", 0, 0}, {"{ -1, 6 }", 0, 0}, {"{ 3 }", 0, 0}};
    // The first event value is a deck slot counted from 0, the second a cell: { 2, 6 } buys the
    // third hero, 1003, for cell 6, and slot 4 is the last. A slot outside the deck or a missing
    // cell zeroes both values, even when the cell itself was given.
    for (const Case& c : cases) {
        ASSERT_TRUE(lua->DoString(std::string("GuideMgr.rows[1].Event = ") + c.event));
        sink.frames.clear();
        sink.types.clear();
        server->OnSendCmd(Op::ACT_TYPE_UI_BUY, nullptr, std::vector<CmdArg>{0});
        const auto opts = Opts();
        // A row that names no valid buy still produces one operation, with zeros in it.
        ASSERT_EQ(opts.size(), 1u) << c.event;
        EXPECT_EQ(opts[0].IdUser, 100u);
        EXPECT_EQ(opts[0].Action, MsgBattleOpt::actionBuyCard);
        EXPECT_EQ(opts[0].Data1, c.type) << c.event;
        EXPECT_EQ(opts[0].Data2, c.cell) << c.event;
    }
}

TEST_F(SimulateServerTest, AMergeSendsItsOperationBeforeTheMergeFlag) {
    struct Watch {
        FrameSink* sink;
        std::vector<std::pair<int, std::size_t>> seen;  // flag, frames already sent
        void On(int flag) { seen.emplace_back(flag, sink->frames.size()); }
    } watch{&sink, {}};
    // Kept in a variable because the same handler must be given to UnRegist. It points at a local
    // object while the dispatcher is global, so no ASSERT may stand between the two calls: an
    // early return would leave the dispatcher with a dead pointer.
    const Act<int> handler(&watch, &Watch::On);
    Engine::EventDispatcher::Global().Regist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, handler);
    server->OnSendCmd(Op::ACT_TYPE_UI_COMPOSE, nullptr, std::vector<CmdArg>{0, 3, 9});
    Engine::EventDispatcher::Global().UnRegist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, handler);
    ASSERT_EQ(watch.seen.size(), 1u);
    // Flag 1001 arrived when one frame had already been sent, so the operation went out before the
    // event was raised.
    EXPECT_EQ(watch.seen[0], (std::pair<int, std::size_t>{1001, 1}));
    const auto opts = Opts();
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].Action, MsgBattleOpt::actionComposeCard);
    EXPECT_EQ(opts[0].Data1, 3u);
    EXPECT_EQ(opts[0].Data2, 9u);
}

TEST_F(SimulateServerTest, DisposeEndsTheServerAndTheBridgeGoesBackToTheLibrary) {
    server->Dispose();
    EXPECT_EQ(Quor::SimulateServer::Instance(), nullptr);
    // One second would otherwise send ten ticks, and the login below three answers. The object
    // still exists after Dispose, but it must stay silent.
    server->Update(1.0f);
    Token();
    EXPECT_TRUE(sink.frames.empty());
}

}  // namespace
