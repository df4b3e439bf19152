// Recorded battle operations: posted from an operation record at its frame, applied in that frame and
// again when a rollback re-runs it.
#include "battle/commands/BattleCommands.h"

#include "../BattleActorFixture.h"
#include "battle/actors/Hero.h"
#include "battle/commands/MsgProcessUtility.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Host::LogType;

// Each test posts operations or infos against a world set to a known frame and reads the board
// back. SetUp stores the rosters before the summoners are initialised, because infos name the
// player by user id and the hero by its index in that player's deck: index 1 of user 7000 is hero
// 1002, while index 0 of user 7001 is also hero 1002.
class BattleCommandsTest : public Testing::BattleActorFixture {
protected:
    void SetUp() override {
        BattleActorFixture::SetUp();
        data->HeroesInfo = {Roster(0, 7000, {1001, 1002}, {1, 1}), Roster(1, 7001, {1002}, {1})};
        MakeWorld();
        world->Summoners().InitSummoners();
    }
    // What Data1 to Data4 hold depends on the action: action 1 takes deck index and cell, action 6
    // takes two cells, actions 2 and 5 take hero id, target cell, star and source cell. The last
    // two default to 0 for the actions that need only two values.
    static GameMsg::BattleOpt Opt(int action, int frame, int user, int d1, int d2, int d3 = 0, int d4 = 0) {
        GameMsg::BattleOpt opt;
        opt.Action = static_cast<std::uint32_t>(action);
        opt.FrameNum = static_cast<std::uint32_t>(frame);
        opt.IdUser = static_cast<std::uint32_t>(user);
        opt.Data1 = static_cast<std::uint32_t>(d1);
        opt.Data2 = static_cast<std::uint32_t>(d2);
        opt.Data3 = static_cast<std::uint32_t>(d3);
        opt.Data4 = static_cast<std::uint32_t>(d4);
        return opt;
    }
    Quor::Hero* OnCell(int camp, int cell) { return world->Heroes().FindByCellId(camp, cell); }
};

TEST_F(BattleCommandsTest, OperationsBecomeInfosAppliedInTheirFrame) {
    world->SetCorrectFrameRate(2);
    // The world already stands at frame 2, the frame of the operation, so the hero is on the board
    // as soon as the call returns.
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 2, 7000, 1, 3), false);  // now
    ASSERT_NE(OnCell(0, 3), nullptr);
    EXPECT_EQ(OnCell(0, 3)->Id(), 1002);
    EXPECT_EQ(OnCell(0, 3)->StarLevel, 1);
    // Frame 4 is still ahead of the world, so this creation and the next wait in the recorder;
    // cell 6 stays empty until the world reaches that frame.
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 4, 7001, 0, 6), false);  // later
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 4, 7000, 0, 0), false);
    EXPECT_EQ(OnCell(1, 6), nullptr);
    world->SetCorrectFrameRate(4);
    ASSERT_NE(OnCell(1, 6), nullptr);
    ASSERT_NE(OnCell(0, 0), nullptr);
    // Action 6 swaps cells 3 and 0: hero 1002 goes from 3 to 0 and hero 1001 from 0 to 3.
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(6, 4, 7000, 3, 0), false);
    ASSERT_NE(OnCell(0, 0), nullptr);
    EXPECT_EQ(OnCell(0, 0)->Id(), 1002);
    ASSERT_NE(OnCell(0, 3), nullptr);
    EXPECT_EQ(OnCell(0, 3)->Id(), 1001);
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(9, 4, 7000, 3, 0), false);  // unknown action
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(0, 4, 7000, 3, 0), false);

    const auto& create = world->Cmd().Get<Quor::CreateHeroCommand>()->Recorder();
    // Three creations were posted, and neither the swap nor the unknown actions 9 and 0 added a
    // record here.
    ASSERT_EQ(create.Count(), 3);
    // The info reads user, deck index, star, cell. Records keep the order of posting, so index 1
    // is the first of the two frame-4 creations.
    EXPECT_EQ(create.Get(0).Value, (Quor::CreateHeroInfo{7000, 1, 1, 3}));
    EXPECT_EQ(create.Get(1).FrameRate, 4);
    // Commands are looked up by their type, so these two must not share one instance.
    EXPECT_NE(static_cast<void*>(world->Cmd().Get<Quor::PreSuperSkillCommand>()),
              static_cast<void*>(world->Cmd().Get<Quor::SuperSkillCommand>()));
}

TEST_F(BattleCommandsTest, MergesCopiesAndARollbackReRunningTheFrame) {
    world->SetCorrectFrameRate(1);
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 1, 7000, 0, 0), false);
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 1, 7000, 0, 1), false);
    world->SetCorrectFrameRate(3);
    // Merge of cell 0 into cell 1 at star 2 (data1 id, data2 target, data3 star, data4 source).
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(2, 3, 7000, 1001, 1, 2, 0), false);
    EXPECT_EQ(OnCell(0, 0), nullptr);
    ASSERT_NE(OnCell(0, 1), nullptr);
    EXPECT_EQ(OnCell(0, 1)->StarLevel, 2);
    const auto& compose = world->Cmd().Get<Quor::ComposeHeroCommand>()->Recorder();
    // The info lists source cell 0 before target cell 1, while the operation carries the target in
    // Data2 and the source in Data4.
    EXPECT_EQ(compose.Get(0).Value, (Quor::ComposeHeroInfo{7000, 1001, 0, 1, 2, 2}));
    // Action 5 copies instead of merging: a hero appears on cell 5 and the source on cell 1 stays.
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(5, 3, 7000, 1001, 5, 2, 1), false);
    ASSERT_NE(OnCell(0, 5), nullptr);
    EXPECT_NE(OnCell(0, 1), nullptr);

    // Corrected back to frame 2: the frame-3 infos are undone by the rollback and applied again when
    // the world runs frame 3.
    world->SetCorrectFrameRate(2);
    EXPECT_NE(OnCell(0, 0), nullptr);
    ASSERT_NE(OnCell(0, 1), nullptr);
    EXPECT_EQ(OnCell(0, 1)->StarLevel, 1);
    EXPECT_EQ(OnCell(0, 5), nullptr);
    // Nothing is posted again here; the merge and the copy come back from their records alone.
    world->SetCorrectFrameRate(3);
    EXPECT_EQ(OnCell(0, 0), nullptr);
    ASSERT_NE(OnCell(0, 1), nullptr);
    EXPECT_EQ(OnCell(0, 1)->StarLevel, 2);
    EXPECT_NE(OnCell(0, 5), nullptr);
    // Only cells 1 and 5 are filled. A frame applied twice, or a merge source left behind, would
    // change this count.
    EXPECT_EQ(world->Heroes().GetCampActiveCount(0), 2);

    // An operation of an earlier frame with the correction runs the world back to it and re-applies.
    Quor::MsgProcessUtility::ProcessMsgBattleOpt(Opt(1, 2, 7000, 0, 7), true);
    EXPECT_EQ(world->FrameRate(), 2);
    EXPECT_NE(OnCell(0, 7), nullptr);
}

TEST_F(BattleCommandsTest, BadInfosAreLoggedAndChangeNothing) {
    world->SetCorrectFrameRate(1);
    Testing::LogCapture log;
    auto& cmd = world->Cmd();
    // Post goes straight to the command, without an operation record. Its frame is the one the
    // world stands at, so each info is tried at once and its error is logged before the count
    // below.
    cmd.Get<Quor::CreateHeroCommand>()->Post(1, {4242, 0, 1, 0});  // unknown player
    cmd.Get<Quor::CreateHeroCommand>()->Post(1, {7000, 2, 1, 0});  // deck index outside
    cmd.Get<Quor::CreateHeroCommand>()->Post(1, {7000, 0, 1, 8});  // cell outside
    cmd.Get<Quor::SwapCellCommand>()->Post(1, {7000, 0, 1});       // no heroes there
    EXPECT_EQ(log.Count(LogType::Error), 4);
    EXPECT_EQ(world->Heroes().GetCampActiveCount(0), 0);
    // Deck index 1 of user 7000 is hero 1002, whose strength level becomes 3.
    cmd.Get<Quor::StrengthHeroCommand>()->Post(1, {7000, 1, 3});
    EXPECT_EQ(world->Summoners().FindByCamp(0)->FindStrengthLevel(1002), 3);
    cmd.Get<Quor::PvpInsEndCommand>()->Post(1, {1});
    EXPECT_EQ(data->battleState, MsgBattleState::End);
    // Put back by hand, so that the End state does not stay in the battle data after this test.
    data->battleState = MsgBattleState::None;
}

}  // namespace
