// The battle data the engine core reads: camp display states by battle type.
#include "battle/BattleDataMgr.h"

#include "battle/MonsterCollection.h"
#include "battle/SummonerCollection.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

namespace {

class BattleDataMgrTest : public testing::Test {
protected:
    void TearDown() override {
        data->SetBattleType(0);
        data->SetOwnCamp(0);
    }
    BattleDataMgr* data = BattleDataMgr::Instance();
};

}  // namespace

TEST_F(BattleDataMgrTest, CampStatesCountOnlyInMeleeBattles) {
    const auto stored = static_cast<CampState>(1);
    data->SetCampState(3, stored);
    data->SetBattleType(2);
    EXPECT_EQ(data->GetCampState(3), CampState::Normal);
    data->SetBattleType(BattleDataMgr::MeleeBattleType);
    EXPECT_EQ(data->GetCampState(3), stored);
    EXPECT_EQ(data->GetCampState(4), CampState::Normal);
    data->SetCampState(3, CampState::Normal);
}

TEST_F(BattleDataMgrTest, WorldCollectionsStartAsTheBattleLogicExpects) {
    Engine::BattleEntity world(2);
    EXPECT_FALSE(world.Summoners().IsInit());
    // Each camp's skills aim at the monsters of its own lane.
    Quor::Monster* own = world.Monsters().Create(1, 0, true);
    ASSERT_NE(world.Monsters().AttackTargets(0), nullptr);
    EXPECT_EQ(*world.Monsters().AttackTargets(0), std::vector<Quor::Monster*>{own});
    EXPECT_TRUE(world.Monsters().AttackTargets(1)->empty());
    EXPECT_EQ(world.Monsters().AttackTargets(2), nullptr);
    world.Dispose();
    EXPECT_EQ(world.Monsters().AttackTargets(0), nullptr);

    // A monster collection needs two camps; a missing one is logged, not indexed.
    Testing::LogCapture log;
    Quor::MonsterCollection single(1, true);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "campType error:1"));
    ASSERT_NE(single.AttackTargets(1), nullptr);
    EXPECT_TRUE(single.AttackTargets(1)->empty());
}
