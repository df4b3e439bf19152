// Battle entities: start and end frames, elapsed frames, configuration loading, owned histories.
#include "engine/battleworld/BaseEntity.h"

#include "battle/data/BattleDataMgr.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Soldier : public Engine::BaseEntity {
public:
    std::vector<int> loaded;
    int rollbacks = 0;

protected:
    void LoadConfig(int id) override { loaded.push_back(id); }
    void OnRollback() override { ++rollbacks; }
};

}  // namespace

TEST(BaseEntityTest, InitIdLoadsOnlyANewConfiguration) {
    Soldier s;
    s.Initial();
    s.InitId(0);  // the current id: never loaded
    s.InitId(12);
    s.InitId(12);
    s.InitId(13);
    EXPECT_EQ(s.loaded, (std::vector<int>{12, 13}));
    EXPECT_EQ(s.Id(), 13);
}

TEST(BaseEntityTest, FramesFollowTheBattleClock) {
    Engine::BattleEntity world(2);
    Soldier s;
    s.Initial();
    s.Start();  // battle frame -1
    EXPECT_EQ(s.StartFrameRate(), 0);
    world.SetFrameRate(10);
    s.Start();
    EXPECT_EQ(s.StartFrameRate(), 10);
    EXPECT_EQ(s.ElapseFrameRate(), 0);
    world.SetFrameRate(14);
    EXPECT_EQ(s.ElapseFrameRate(), 4);
    EXPECT_EQ(s.ElapseTime(), 400);
    s.SetEnable(false);
    EXPECT_EQ(s.EndFrameRate(), 14);
    world.SetFrameRate(8);
    EXPECT_EQ(s.ElapseFrameRate(), -2);
    s.SetEnable(true);
    s.Start();
    EXPECT_EQ(s.EndFrameRate(), 0);
}

TEST(BaseEntityTest, RollbackDropsOwnedValuesFromTheLandingFrameRelativeToTheStart) {
    Engine::BattleEntity world(2);
    Soldier s;
    s.Initial();
    world.SetFrameRate(20);
    s.Start();
    auto* hp = s.CreateRecorder<int>(false);
    auto* hits = s.CreateRecorder<int>(true);
    for (int frame = 20; frame <= 25; ++frame) {
        world.SetFrameRate(frame);
        hp->Take(s.ElapseFrameRate(), 100 - frame);
        hits->Take(s.ElapseFrameRate(), frame);
    }
    world.SetFrameRate(23);  // landing frame: elapsed 3
    s.Rollback();
    EXPECT_EQ(hp->Count(), 3);
    EXPECT_EQ(hp->Value(), 100 - 22);
    EXPECT_EQ(hits->Count(), 3);
    EXPECT_EQ(s.rollbacks, 1);

    s.Clear();  // back to a pool: histories emptied
    EXPECT_EQ(hp->Count(), 0);
    EXPECT_EQ(hits->Count(), 0);
}

// A rollback step passes an entity by when none of its histories holds an entry at the landing frame
// or later; every way an entry arrives must keep that from passing by one that does.
TEST(BaseEntityTest, RollbackFindsEntriesRecordedAfterEarlierRollbacksAndClears) {
    Engine::BattleEntity world(2);
    Soldier s;
    s.Initial();
    world.SetFrameRate(0);
    s.Start();
    auto* hp = s.CreateRecorder<int>(false);
    const auto rollbackTo = [&](int frame) {
        world.SetFrameRate(frame);
        s.Rollback();
    };
    hp->Take(5, 1);
    rollbackTo(7);  // nothing at 7 or later
    EXPECT_EQ(hp->Count(), 1);
    rollbackTo(5);
    EXPECT_EQ(hp->Count(), 0);
    rollbackTo(4);  // an empty history

    hp->Take(9, 2);  // after the rollbacks
    rollbackTo(9);
    EXPECT_EQ(hp->Count(), 0);

    auto* late = s.CreateRecorder<int>(true);  // made after the others, already holding an entry
    late->Take(6, 3);
    hp->Take(3, 4);
    rollbackTo(6);
    EXPECT_EQ(late->Count(), 0);
    EXPECT_EQ(hp->Count(), 1);

    hp->Take(8, 5);
    hp->Take(2, 6);  // out of order: the rollback drops from the first entry at 8 on
    rollbackTo(8);
    EXPECT_EQ(hp->Count(), 1);
    EXPECT_EQ(hp->Value(), 4);

    s.Clear();
    late->Take(4, 7);
    rollbackTo(4);
    EXPECT_EQ(late->Count(), 0);
    EXPECT_EQ(s.rollbacks, 7);
}

TEST(BaseEntityTest, CampsAndTextForm) {
    Soldier s;
    s.Initial();
    s.SetCamp(2);
    EXPECT_EQ(s.OtherCamp(), 0);
    s.SetCamp(0);
    EXPECT_EQ(s.OtherCamp(), 1);
    s.SetCamp(1);
    EXPECT_EQ(s.OtherCamp(), 0);
    BattleDataMgr::Instance()->SetOwnCamp(1);
    EXPECT_TRUE(s.IsOwnCamp());
    BattleDataMgr::Instance()->SetOwnCamp(0);
    EXPECT_FALSE(s.IsOwnCamp());
    EXPECT_EQ(s.CampTypeState(), CampState::Normal);
    s.SetInstanceId(7);
    s.InitId(3);
    EXPECT_EQ(s.ToString(), "Soldier,Camp:1,InstId:7,Start:0,Id:3,Enable:True");
}
