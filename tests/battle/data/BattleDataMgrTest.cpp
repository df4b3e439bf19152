// The battle data the engine core reads: camp display states by battle type.
#include "battle/data/BattleDataMgr.h"

#include "battle/actors/MonsterCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

namespace {

// These tests work on the shared instance without disposing of it, so TearDown puts the battle
// type and the own camp back. Camp states are not reset there; a test that sets one has to undo it
// itself.
class BattleDataMgrTest : public testing::Test {
protected:
    void TearDown() override {
        data->SetBattleType(0);
        data->SetOwnCamp(0);
    }
    // Fetched when the fixture object is built, which googletest does anew for each test, so the
    // pointer belongs to the instance alive at that time.
    BattleDataMgr* data = BattleDataMgr::Instance();
};

}  // namespace

TEST_F(BattleDataMgrTest, CampStatesCountOnlyInMeleeBattles) {
    const auto stored = static_cast<CampState>(1);
    data->SetCampState(3, stored);
    data->SetBattleType(2);
    // The battle type filters the reading, not the storing: the state set above is hidden in type
    // 2 and comes back unchanged once the type is melee.
    EXPECT_EQ(data->GetCampState(3), CampState::Normal);
    data->SetBattleType(BattleDataMgr::MeleeBattleType);
    EXPECT_EQ(data->GetCampState(3), stored);
    // A camp whose state was never set reads as Normal, in a melee battle too.
    EXPECT_EQ(data->GetCampState(4), CampState::Normal);
    data->SetCampState(3, CampState::Normal);
}

TEST_F(BattleDataMgrTest, WorldCollectionsStartAsTheBattleLogicExpects) {
    Engine::BattleEntity world(2);
    EXPECT_FALSE(world.Summoners().IsInit());
    // Each camp's skills aim at the monsters of its own lane.
    Quor::Monster* own = world.Monsters().Create(1, 0, true);
    ASSERT_NE(world.Monsters().AttackTargets(0), nullptr);
    // The new monster is listed for camp 0 alone; camp 1 has a list of its own, which is empty.
    EXPECT_EQ(*world.Monsters().AttackTargets(0), std::vector<Quor::Monster*>{own});
    EXPECT_TRUE(world.Monsters().AttackTargets(1)->empty());
    // Null means that there is no such camp, as opposed to the empty list of a camp without
    // monsters. After Dispose camp 0 gives null as well.
    EXPECT_EQ(world.Monsters().AttackTargets(2), nullptr);
    world.Dispose();
    EXPECT_EQ(world.Monsters().AttackTargets(0), nullptr);

    // A monster collection needs two camps; a missing one is logged, not indexed.
    Testing::LogCapture log;
    Quor::MonsterCollection single(1, true);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "campType error:1"));
    // Even with one camp the list for camp 1 exists and can be read.
    ASSERT_NE(single.AttackTargets(1), nullptr);
    EXPECT_TRUE(single.AttackTargets(1)->empty());
}

namespace {

BattleDataMgr::HEROINFO Info(std::uint32_t id, const char* ps, std::uint32_t camp) {
    BattleDataMgr::HEROINFO info;
    info.Iduser = id;
    info.IduserPs = ps;
    info.Camp = camp;
    return info;
}

// SetUp disposes only of an instance that already exists, since Instance() would create one just
// for that. The tests fetch the pointer in their own body, because one taken before SetUp could
// belong to the disposed instance.
class BattleDataTest : public testing::Test {
protected:
    void SetUp() override {
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
    }
    void TearDown() override { BattleDataMgr::Instance()->Dispose(); }
};

TEST_F(BattleDataTest, RostersFindTheLocalPlayer) {
    BattleDataMgr* data = BattleDataMgr::Instance();
    EXPECT_EQ(data->battleState, MsgBattleState::None);
    EXPECT_FALSE(data->isCheckToken);
    EXPECT_FALSE(data->isAllUser);
    // Has to be set before the rosters arrive, as the local player is found by comparing it with
    // the IduserPs of each roster.
    data->selfPsUser = "me";
    EXPECT_TRUE(data->SetBattleData({Info(5, "x", 0), Info(9, "me", 1), Info(11, "me", 3)}, 99));
    EXPECT_EQ(data->RandomSeed(), 99);
    EXPECT_EQ(data->SelfIdUser(), 11) << "the last match wins";
    EXPECT_EQ(data->OwnCamp(), 3);
    EXPECT_EQ(data->OtherCamp(), 0);
    EXPECT_TRUE(data->HasSelfRoster());

    // A roster list too large for one frame comes in several 1005s: each adds to the list.
    EXPECT_TRUE(data->SetBattleData({Info(12, "y", 4), Info(13, "me", 5)}, 100));
    // Three rosters plus two make five, and index 3 is the first of the second list. The seed, the
    // own user id and the own camp are replaced by the later call, not kept from the first.
    ASSERT_EQ(data->HeroesInfo.size(), 5u);
    EXPECT_EQ(data->HeroesInfo[0].Iduser, 5u);
    EXPECT_EQ(data->HeroesInfo[3].Iduser, 12u);
    EXPECT_EQ(data->SelfIdUser(), 13);
    EXPECT_EQ(data->OwnCamp(), 5);
    EXPECT_EQ(data->RandomSeed(), 100);

    data->ClearHeroesInfo();
    EXPECT_TRUE(data->HeroesInfo.empty());
    // Clearing the list also takes away the mark that the own roster was found.
    EXPECT_FALSE(data->HasSelfRoster());
}

TEST_F(BattleDataTest, NoMatchingRosterIsReportedAndKeepsTheCamp) {
    BattleDataMgr* data = BattleDataMgr::Instance();
    data->selfPsUser = "me";
    Testing::LogCapture log;
    // False means only that the local player is not among the rosters; both are stored all the
    // same, as the size below shows.
    EXPECT_FALSE(data->SetBattleData({Info(5, "x", 1), Info(6, "y", 0)}, 1));
    EXPECT_TRUE(log.Has(Host::LogType::Log, "SetBattleData: no roster of user me yet"));
    EXPECT_EQ(data->OwnCamp(), 0);
    EXPECT_EQ(data->SelfIdUser(), 0);
    EXPECT_FALSE(data->HasSelfRoster());
    EXPECT_EQ(data->HeroesInfo.size(), 2u);
    BattleDataMgr::HEROINFO noPs = Info(7, "", 1);
    // IduserPs is optional, and a roster without it simply counts as no match.
    noPs.IduserPs.reset();
    EXPECT_FALSE(data->SetBattleData({noPs}, 1));
}

TEST_F(BattleDataTest, CampStatesByBattleTypeAndAFreshInstanceAfterDispose) {
    BattleDataMgr* data = BattleDataMgr::Instance();
    data->SetBattleType(1);
    // Stored while the type is 1, so it reads as Normal until the type is switched to melee.
    data->SetCampState(0, CampState::Hide);
    EXPECT_EQ(data->GetCampState(0), CampState::Normal);
    data->SetBattleType(BattleDataMgr::MeleeBattleType);
    EXPECT_EQ(data->GetCampState(0), CampState::Hide);
    EXPECT_EQ(data->GetCampState(5), CampState::Normal);
    data->SetCampState(5, CampState::Mini);
    EXPECT_EQ(data->GetCampState(5), CampState::Mini);
    data->battleState = MsgBattleState::End;
    data->Dispose();
    BattleDataMgr* fresh = BattleDataMgr::Instance();
    // Only the addresses are compared; after Dispose the old pointer must not be dereferenced.
    EXPECT_NE(fresh, data);
    EXPECT_EQ(fresh->BattleType(), 0);
    EXPECT_EQ(fresh->battleState, MsgBattleState::None);
    // Without the melee type every camp reads as Normal, and the check would pass even if the Hide
    // state had survived the Dispose.
    fresh->SetBattleType(BattleDataMgr::MeleeBattleType);
    EXPECT_EQ(fresh->GetCampState(0), CampState::Normal);
}

}  // namespace
