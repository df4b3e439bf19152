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
    EXPECT_EQ(world.Monsters().AttackTargets(0), world.Monsters().GetEntities(1));
    EXPECT_EQ(world.Monsters().AttackTargets(1), world.Monsters().GetEntities(0));
    world.Dispose();
    EXPECT_EQ(world.Monsters().AttackTargets(0), nullptr);

    // A monster collection needs two camps; a missing one is logged, not indexed.
    Testing::LogCapture log;
    Quor::MonsterCollection single(1, true);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "campType error:1"));
    EXPECT_EQ(single.AttackTargets(0), nullptr);
}
