// Entity collections: deferred creation, deletion and recycling, pooling, the deletion history,
// rollback over creations and deletions, and the guarded misuse cases.
#include "engine/battleworld/EntityCollection.h"

#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>
#include <vector>

using Engine::BaseEntity;
using Engine::BattleEntity;

namespace {

// An entity that counts its hook calls, so that tests can tell a freshly built unit from one
// reused out of the pool. It holds hp as a plain pointer and never frees it.
class Unit : public BaseEntity {
public:
    int loads = 0;
    int disposes = 0;
    int preloads = 0;
    Engine::SnapshotRecorder<int>* hp = nullptr;

    void Dispose() override {
        // Counts only a call that finds the entity still undisposed. The check has to stand before
        // the base call, since IsDispose is expected to be true after it.
        if (!IsDispose()) ++disposes;
        BaseEntity::Dispose();
    }
    void OnPreload() override { ++preloads; }

protected:
    void OnInitial() override {
        BaseEntity::OnInitial();
        hp = CreateRecorder<int>(false);
    }
    void LoadConfig(int) override { ++loads; }
};

// Opens the collection's two protected hooks to the tests: the camps passed to OnDeleteAll in call
// order, and the number of rollbacks.
class Units : public Engine::EntityCollection<Unit> {
public:
    using EntityCollection::EntityCollection;
    std::vector<int> deleteAllCalls;
    int rollbacks = 0;

protected:
    void OnDeleteAll(int camp) override { deleteAllCalls.push_back(camp); }
    void OnRollback() override { ++rollbacks; }
};

// Keeps the id by value, because an entity can later be pooled and handed out again under another
// id.
struct Change {
    int instanceId;
    bool add;
    friend bool operator==(const Change&, const Change&) = default;
};

class EntityCollectionTest : public testing::Test {
protected:
    EntityCollectionTest() {
        units.OnChangeAction.Combine(Engine::ChangeAction::Member::Bind(this, [this](BaseEntity* e, bool add) {
            changes.push_back({e->InstanceId(), add});
        }));
    }

    // Creates and starts a unit, as Create alone does not start it. The camp must be one the
    // collection has, since Create returns null for others and the result is used at once. With
    // now left false, the unit stays out of the camp list until the next Tick.
    Unit* Spawn(int id, int camp, bool now = false) {
        Unit* u = units.Create(id, camp, now);
        u->Start();
        return u;
    }
    // Ids in list order, disabled units included: a deleted unit stays listed until the next Tick.
    // The camp must exist, because GetEntities returns null otherwise.
    std::vector<int> Ids(int camp) const {
        std::vector<int> ids;
        for (Unit* u : *units.GetEntities(camp)) ids.push_back(u->InstanceId());
        return ids;
    }

    // Members are built in this order and destroyed in reverse, so the world whose frames the
    // collection works with exists before units and outlives it.
    BattleEntity world{2};
    // Two camps, 0 and 1; the true makes a rollback restore entities in instance-id order instead
    // of at the end of the list.
    Units units{2, true};
    std::vector<Change> changes;
};

}  // namespace

TEST_F(EntityCollectionTest, CreationIsDeferredUntilTheNextTickUnlessImmediate) {
    world.SetFrameRate(0);
    Unit* a = Spawn(5, 0);
    Unit* b = Spawn(5, 1);
    Unit* c = Spawn(6, 0, true);
    EXPECT_EQ(a->InstanceId(), 1);
    EXPECT_EQ(b->InstanceId(), 2);
    EXPECT_EQ(c->InstanceId(), 3);
    EXPECT_TRUE(a->Enable());
    // Ids are given out by Create, but list order follows entry into the list. So id 3, created at
    // once, stands before id 1, which only the Tick below brings in.
    EXPECT_EQ(Ids(0), (std::vector<int>{3}));
    EXPECT_EQ(changes, (std::vector<Change>{{3, true}}));
    EXPECT_FALSE(units.IsInEntityList(a));

    units.Tick();
    EXPECT_EQ(Ids(0), (std::vector<int>{3, 1}));
    EXPECT_EQ(Ids(1), (std::vector<int>{2}));
    EXPECT_EQ(changes, (std::vector<Change>{{3, true}, {1, true}, {2, true}}));
    EXPECT_EQ(units.Count(), 3);
    EXPECT_EQ(a->loads, 1);
}

TEST_F(EntityCollectionTest, DeletionLeavesTheListAtTheNextApplicationButQueriesSkipItAtOnce) {
    world.SetFrameRate(3);
    Unit* a = Spawn(5, 0, true);
    Unit* b = Spawn(5, 0, true);
    changes.clear();
    units.Delete(a);
    EXPECT_FALSE(a->Enable());
    EXPECT_EQ(a->EndFrameRate(), 3);
    EXPECT_EQ(changes, (std::vector<Change>{{1, false}}));
    EXPECT_TRUE(units.IsInEntityList(a));
    // Count still includes the disabled unit until the Tick, while the active queries already
    // leave it out.
    EXPECT_EQ(units.Count(), 2);
    EXPECT_EQ(units.GetCampActiveCount(0), 1);
    EXPECT_EQ(units.FindActiveEntityByInstanceId(0, 1), nullptr);
    EXPECT_EQ(units.FindActiveEntity(0, 5), b);
    EXPECT_EQ(units.GetActiveCount(0, 5), 1);
    std::vector<Unit*> active;
    EXPECT_TRUE(units.GetActiveEntities(0, active));
    EXPECT_EQ(active, (std::vector<Unit*>{b}));
    EXPECT_TRUE(units.FindActiveEntities(0, 5, active));
    // The vector still held b from the call before; one b here shows that the result replaces the
    // old content and is not appended to it.
    EXPECT_EQ(active, (std::vector<Unit*>{b}));
    EXPECT_FALSE(units.GetActiveEntities(1, active));

    units.Tick();
    EXPECT_FALSE(units.IsInEntityList(a));
    EXPECT_EQ(units.DeleteRecorder().Count(), 1);
    EXPECT_EQ(units.PooledCount(5), 0);  // still in the history, so a rollback can bring it back
}

TEST_F(EntityCollectionTest, OverdueDeletionsArePooledOnceTheHistoryHoldsSix) {
    std::vector<Unit*> made;
    world.SetFrameRate(0);
    for (int i = 0; i < 8; ++i) made.push_back(Spawn(1, 0, true));
    // Gives the first unit a recorded value, so that the empty hp history after its reuse proves a
    // reset.
    made[0]->hp->Take(0, 9);
    // Far ahead of the deletions at frames 10 to 14, so they are overdue. They must still stay,
    // because five entries are fewer than the six that start the pooling.
    world.SetServerFrameRate(100);
    for (int i = 0; i < 5; ++i) {
        world.SetFrameRate(10 + i);
        units.Delete(made[static_cast<std::size_t>(i)]);
    }
    units.Tick();
    EXPECT_EQ(units.DeleteRecorder().Count(), 5);
    EXPECT_EQ(units.PooledCount(1), 0);

    world.SetServerFrameRate(13);  // entries that ended at 13 or later stay
    world.SetFrameRate(20);
    // The sixth entry. The history now holds 10, 11, 12, 13, 14 and 20; with the server at 13 the
    // first three go to the pool and 13, 14 and 20 remain.
    units.Delete(made[5]);
    units.Tick();
    EXPECT_EQ(units.PooledCount(1), 3);
    ASSERT_EQ(units.DeleteRecorder().Count(), 3);
    EXPECT_EQ(units.DeleteRecorder().Get(0).FrameRate, 13);
    EXPECT_EQ(units.DeleteRecorder().Get(2).FrameRate, 20);

    // A pooled entity is reused for the same configuration id, its histories emptied.
    Unit* again = units.Create(1, 1, true);
    EXPECT_EQ(again, made[0]);
    EXPECT_TRUE(again->Enable());
    EXPECT_EQ(again->CampType(), 1);
    EXPECT_EQ(again->hp->Count(), 0);
    // Still 1 from the first creation: reuse for the same configuration id does not load the
    // configuration again.
    EXPECT_EQ(again->loads, 1);
    EXPECT_EQ(units.PooledCount(1), 2);
    Unit* fresh = units.Create(2, 1, true);  // another configuration id: built anew
    EXPECT_EQ(fresh->loads, 1);
    EXPECT_EQ(units.PooledCount(1), 2);
}

TEST_F(EntityCollectionTest, RollbackTakesOutCreationsFromTheLandingFrameAndHandsTheirIdsOutAgain) {
    world.SetFrameRate(4);
    Unit* early = Spawn(1, 0, true);  // id 1, started at 4
    world.SetFrameRate(5);
    Unit* atLanding = Spawn(1, 0, true);  // id 2, started at 5
    world.SetFrameRate(6);
    Unit* later = Spawn(1, 1, true);  // id 3, started at 6
    world.SetFrameRate(7);
    units.Delete(later);  // started after the landing frame and deleted since: pooled, unreported
    units.Tick();
    changes.clear();

    world.SetFrameRate(5);
    // Rollback takes its landing frame, 5, from the world, so SetFrameRate has to come first. A
    // unit that started at 5 goes as well, since the landing frame itself will be run again.
    units.Rollback();
    EXPECT_EQ(Ids(0), (std::vector<int>{1}));
    EXPECT_TRUE(Ids(1).empty());
    EXPECT_EQ(changes, (std::vector<Change>{{2, false}}));
    EXPECT_FALSE(atLanding->Enable());
    EXPECT_EQ(units.DeleteRecorder().Count(), 0);
    // Both the unit taken out of the list and the one taken out of the deletion history end up
    // here.
    EXPECT_EQ(units.PooledCount(1), 2);
    EXPECT_EQ(units.rollbacks, 1);
    EXPECT_TRUE(early->Enable());

    // The id counter went back with the rollback, so a re-run that creates units in the same order
    // gives them the same ids.
    EXPECT_EQ(Spawn(1, 0)->InstanceId(), 2);
    EXPECT_EQ(Spawn(1, 0)->InstanceId(), 3);
}

TEST_F(EntityCollectionTest, RollbackBringsBackDeletionsInInstanceIdOrder) {
    world.SetFrameRate(0);
    Unit* a = Spawn(1, 0, true);
    Unit* b = Spawn(1, 0, true);
    Unit* c = Spawn(1, 0, true);
    for (int frame = 0; frame <= 4; ++frame) {
        world.SetFrameRate(frame);
        // The unit started at frame 0, so elapsed and world frames agree, and the history holds 0,
        // 10, 20, 30 and 40 for frames 0 to 4.
        a->hp->Take(a->ElapseFrameRate(), frame * 10);
    }
    world.SetFrameRate(4);
    units.Delete(a);
    world.SetFrameRate(5);
    units.Delete(b);
    units.Tick();
    EXPECT_EQ(Ids(0), (std::vector<int>{3}));
    changes.clear();

    world.SetFrameRate(4);  // landing frame: both deletions (4 and 5) are undone
    units.Rollback();
    // Plain appending would have given 3, 1, 2; the sorted collection puts the restored units back
    // before the one that stayed.
    EXPECT_EQ(Ids(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes, (std::vector<Change>{{1, true}, {2, true}}));
    EXPECT_TRUE(a->Enable());
    EXPECT_TRUE(b->Enable());
    EXPECT_EQ(a->hp->Value(), 30);  // the value of frame 4 is dropped with the frame
    EXPECT_EQ(units.DeleteRecorder().Count(), 0);
    EXPECT_TRUE(c->Enable());
}

TEST_F(EntityCollectionTest, UnsortedCollectionsPutRestoredEntitiesLast) {
    // One camp, and false for no sorting. Unit 1 is deleted at frame 3 and restored by the
    // rollback to 2, where it lands behind unit 2 although its id is lower.
    Units loose(1, false);
    world.SetFrameRate(0);
    Unit* a = loose.Create(1, 0, true);
    a->Start();
    loose.Create(1, 0, true)->Start();
    world.SetFrameRate(3);
    loose.Delete(a);
    loose.Tick();
    world.SetFrameRate(2);
    loose.Rollback();
    ASSERT_EQ(loose.GetEntities(0)->size(), 2u);
    EXPECT_EQ(loose.GetEntities(0)->back(), a);
}

TEST_F(EntityCollectionTest, RecyclingIsFinal) {
    world.SetFrameRate(0);
    Unit* a = Spawn(1, 0, true);
    Unit* b = Spawn(1, 0, true);
    world.SetFrameRate(5);
    // With false the unit stays listed until the next Tick; with true, as for b below, it leaves
    // the list inside the call.
    units.Recycle(a, false);
    EXPECT_TRUE(units.IsInEntityList(a));
    units.Recycle(b, true);
    EXPECT_FALSE(units.IsInEntityList(b));
    EXPECT_EQ(changes.back(), (Change{2, false}));
    units.Tick();
    EXPECT_EQ(units.Count(), 0);
    EXPECT_EQ(units.PooledCount(1), 2);
    // Both units started at 0, before this landing frame, so their start does not keep them out.
    // They stay gone because recycling, unlike Delete, puts them in the pool and not in the
    // history a rollback restores from.
    world.SetFrameRate(1);
    units.Rollback();
    EXPECT_EQ(units.Count(), 0);
}

TEST_F(EntityCollectionTest, SeveralRemovalsInOneFrameLeaveTheOthersInOrder) {
    world.SetFrameRate(0);
    std::vector<Unit*> camp0, camp1;
    for (int i = 0; i < 6; ++i) camp0.push_back(Spawn(1, 0, true));  // ids 1 to 6
    for (int i = 0; i < 3; ++i) camp1.push_back(Spawn(1, 1, true));  // ids 7 to 9
    world.SetFrameRate(5);
    // Recycled first, last and in the middle, and in both camps; deleted in the same frame too.
    for (Unit* u : {camp0[5], camp0[0], camp0[3], camp1[1]}) units.Recycle(u, false);
    for (Unit* u : {camp0[2], camp1[2]}) units.Delete(u);
    units.Tick();
    EXPECT_EQ(Ids(0), (std::vector<int>{2, 5}));
    EXPECT_EQ(Ids(1), (std::vector<int>{7}));
    for (int id : {1, 3, 4, 6}) EXPECT_EQ(units.FindActiveEntityByInstanceId(0, id), nullptr) << id;
    EXPECT_EQ(units.FindActiveEntityByInstanceId(0, 5), camp0[4]);
    EXPECT_EQ(units.FindActiveEntityByInstanceId(1, 7), camp1[0]);
    // Only the four recycled units are pooled; the two deleted ones wait in the history, which is
    // what lets the rollback below return them.
    EXPECT_EQ(units.PooledCount(1), 4);
    // The deleted ones come back, in instance-id order, and are found again.
    world.SetFrameRate(4);
    units.Rollback();
    EXPECT_EQ(Ids(0), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(Ids(1), (std::vector<int>{7, 9}));
    EXPECT_EQ(units.FindActiveEntityByInstanceId(0, 3), camp0[2]);
}

TEST_F(EntityCollectionTest, DeleteAllCallsItsHookOnlyForACampThatHoldsEntities) {
    units.DeleteAll(0);
    EXPECT_TRUE(units.deleteAllCalls.empty());
    Unit* a = Spawn(1, 1, true);
    Unit* b = Spawn(1, 1, true);
    // No Tick runs between the two calls for camp 1, so its list still holds both disabled units
    // the second time. That is why the hook runs again although there is nothing left to delete.
    units.DeleteAll(1);
    EXPECT_FALSE(a->Enable());
    EXPECT_FALSE(b->Enable());
    EXPECT_EQ(units.DeleteRecorder().Count(), 2);
    EXPECT_EQ(units.deleteAllCalls, (std::vector<int>{1}));
    units.DeleteAll(1);  // all disabled: nothing deleted, hook called all the same
    EXPECT_EQ(units.DeleteRecorder().Count(), 2);
    EXPECT_EQ(units.deleteAllCalls, (std::vector<int>{1, 1}));
}

TEST_F(EntityCollectionTest, CampActiveCountWithoutACampCountsCampsZeroAndOneOnly) {
    Units three(3, true);
    three.Create(1, 0, true);
    three.Create(1, 1, true);
    three.Create(1, 2, true);
    // Three units are active, but the call without an argument adds up camps 0 and 1 only, which
    // gives 2. The unit in camp 2 is counted only when asked for by number.
    EXPECT_EQ(three.GetCampActiveCount(), 2);
    EXPECT_EQ(three.GetCampActiveCount(2), 1);
    EXPECT_EQ(three.GetAllEntities().size(), 3u);
}

TEST_F(EntityCollectionTest, CampsOutsideTheListsAreLoggedAndIgnored) {
    Testing::LogCapture log;
    // One below the range, the first past it for two camps, and the largest int.
    for (int camp : {-1, 2, INT_MAX}) {
        EXPECT_EQ(units.GetEntities(camp), nullptr);
        EXPECT_TRUE(log.Has(Host::LogType::Error, "campType error:" + std::to_string(camp)));
        EXPECT_EQ(units.Create(1, camp, true), nullptr);
        EXPECT_EQ(units.FindActiveEntity(camp, 1), nullptr);
        EXPECT_EQ(units.GetCampActiveCount(camp), 0);
        units.DeleteAll(camp);
    }
    EXPECT_EQ(units.Count(), 0);
    EXPECT_TRUE(units.deleteAllCalls.empty());
    // With no camps at all, even camp 0 is out of range.
    Units none(0, true);
    EXPECT_EQ(none.Create(1, 0, true), nullptr);
}

TEST_F(EntityCollectionTest, SecondRemovalOfAnEntityIsLoggedAndIgnored) {
    Testing::LogCapture log;
    world.SetFrameRate(0);
    Unit* a = Spawn(1, 0, true);
    Unit* b = Spawn(1, 0, true);
    units.Delete(a);
    // The first of four refused calls: this one, the recycling of a, the second recycling of b and
    // the deletion of b. A unit already on its way out must not be queued again, whichever of the
    // two ways it was removed.
    units.Delete(a);
    units.Recycle(a, true);
    units.Recycle(b, false);
    units.Recycle(b, true);
    units.Delete(b);
    EXPECT_EQ(log.Count(Host::LogType::Error), 4);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Delete ignored"));
    EXPECT_EQ(units.DeleteRecorder().Count(), 1);
    units.Tick();
    units.Clear();
    EXPECT_EQ(units.PooledCount(1), 2);  // each pooled once
    // The pool holds two units, so the third has to be built. Had one been pooled twice, two of
    // these pointers would be equal and two owners would share a unit.
    Unit* x = units.Create(1, 0, true);
    Unit* y = units.Create(1, 0, true);
    Unit* z = units.Create(1, 0, true);
    EXPECT_NE(x, y);
    EXPECT_NE(z, x);
    EXPECT_NE(z, y);

    Units other(2, true);
    // Belongs to another collection, so units must leave it enabled and record nothing. The
    // history is empty beforehand because Clear above moved its entry to the pool.
    Unit* stranger = other.Create(1, 0, true);
    units.Delete(stranger);
    EXPECT_TRUE(stranger->Enable());
    EXPECT_EQ(units.DeleteRecorder().Count(), 0);
}

TEST_F(EntityCollectionTest, EntityRemovedWhileWaitingForCreationNeverEntersItsList) {
    Unit* a = Spawn(1, 0);
    Unit* b = Spawn(1, 0);
    units.Delete(a);
    units.Recycle(b, true);
    Unit* c = units.Create(1, 0, false);  // takes b from the pool: queued a second time
    EXPECT_EQ(c, b);
    // Both units were removed before they were ever listed. The Tick has to skip a, which is
    // disabled, and enter b once although it was queued twice.
    units.Tick();
    EXPECT_EQ(*units.GetEntities(0), (std::vector<Unit*>{b}));
}

TEST_F(EntityCollectionTest, ClearPoolsEverythingIncludingEntitiesWaitingForCreation) {
    world.SetFrameRate(0);
    Spawn(1, 0, true);
    units.Delete(Spawn(1, 1, true));
    Unit* waiting = Spawn(1, 0);
    changes.clear();
    units.Clear();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(units.Count(), 0);
    // One unit from the list, one from the deletion history and one still waiting. None of them is
    // reported as a change, and the Tick below must not bring the waiting one in.
    EXPECT_EQ(units.PooledCount(1), 3);
    EXPECT_FALSE(waiting->Enable());
    units.Tick();
    EXPECT_EQ(units.Count(), 0);
}

TEST_F(EntityCollectionTest, DisposeEndsEveryEntityOnceWaitingOnesIncluded) {
    world.SetFrameRate(0);
    Unit* listed = Spawn(1, 0, true);
    Unit* deleted = Spawn(1, 0, true);
    // Has configuration id 2 so that the later Spawn with id 1 cannot take it back out of the
    // pool. The four units thus sit in four different places: list, history, pool and creation
    // queue.
    Unit* pooled = Spawn(2, 1, true);
    units.Delete(deleted);
    units.Recycle(pooled, true);
    Unit* waiting = Spawn(1, 1);
    units.Dispose();
    units.Dispose();
    // The units are read after Dispose, so their memory has to outlive the call.
    for (Unit* u : {listed, deleted, pooled, waiting}) {
        EXPECT_TRUE(u->IsDispose());
        EXPECT_EQ(u->disposes, 1);
    }
    // A disposed collection stays usable in a harmless way: Create returns null, and Tick and
    // Rollback find nothing to work on.
    EXPECT_EQ(units.Create(1, 0, true), nullptr);
    units.Tick();
    units.Rollback();
    EXPECT_EQ(units.Count(), 0);
}

TEST_F(EntityCollectionTest, PrecacheFillsThePool) {
    // A count of zero builds nothing and returns null; otherwise the last unit built comes back,
    // already disabled and in the pool, not in a camp list.
    EXPECT_EQ(units.Precache(4, 0), nullptr);
    Unit* last = units.Precache(4, 3);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->Enable());
    EXPECT_EQ(units.PooledCount(4), 3);
    EXPECT_EQ(units.Count(), 0);
    // Each precached entity ran its preload hook once; one taken from the pool does not run it again.
    std::vector<Unit*> taken;
    // Empties the pool of its three units, so the fourth creation below must build a new one.
    for (int i = 0; i < 3; ++i) taken.push_back(units.Create(4, 0, true));
    for (Unit* u : taken) EXPECT_EQ(u->preloads, 1);
    EXPECT_EQ(units.Create(4, 0, true)->preloads, 0);  // built on demand: no preload
}

TEST_F(EntityCollectionTest, CheckLogicUnknownErrorReportsAnEntityThatIsStillThere) {
    Testing::LogCapture log;
    Unit* a = Spawn(1, 0, true);
    units.CheckLogicUnknownError(a, "after death");
    EXPECT_TRUE(log.Has(Host::LogType::Error, "CheckLogicUnknownError:after death,Enable:True,Item:Unit,Camp:0"));
    log.Clear();
    // Immediate recycling takes the unit off the list, and the same check then stays silent.
    units.Recycle(a, true);
    units.CheckLogicUnknownError(a, "after death");
    EXPECT_EQ(log.Count(Host::LogType::Error), 0);
}

// The lookup by instance id answers what a walk of the camp list answers, through creations (now and
// deferred), renames onto shared ids, deletions, recycling, rollbacks and clears, past the index's growth.
TEST_F(EntityCollectionTest, LookupByInstanceIdAgreesWithAWalkOfTheCampList) {
    // The fixed seed makes a failing step come back when the same build runs again.
    std::mt19937 random(1234);
    // Returns 0 to n - 1. n must be above zero, which the callers that pass live.size() get from
    // the first branch below: it spawns while fewer than four units are live.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Units that may still be renamed or removed. A deleted or recycled one is erased at once, so
    // that no step removes a unit twice.
    std::vector<Unit*> live;
    int frame = 0;
    world.SetFrameRate(frame);
    // The reference answer: the first enabled unit in list order. With renamed units sharing an
    // id, the index has to pick the same one, not just some match.
    auto walk = [&](int camp, int id) -> Unit* {
        for (Unit* u : *units.GetEntities(camp))
            if (u->Enable() && u->InstanceId() == id) return u;
        return nullptr;
    };
    int checks = 0, found = 0, mostListed = 0;
    for (int step = 0; step < 4000; ++step) {
        // Out of 1000: 450 spawn, 150 rename, 100 delete, 50 recycle, 220 tick, 27 roll back and 3
        // clear. Growth outweighs removal, so the lists get long between the rare clears.
        const int op = pick(1000);
        if (op < 450 || live.size() < 4) {
            live.push_back(Spawn(5 + pick(3), pick(2), pick(2) == 0));
        } else if (op < 600) {
            // Onto a small range of ids, so that listed entities come to share one.
            live[static_cast<std::size_t>(pick(static_cast<int>(live.size())))]->SetInstanceId(pick(40));
        } else if (op < 700) {
            const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(live.size())));
            units.Delete(live[i]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 750) {
            const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(live.size())));
            units.Recycle(live[i], pick(2) == 0);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 970) {
            // Applies the waiting creations and removals in the frame they were made in, before
            // the frame advances.
            units.Tick();
            world.SetFrameRate(++frame);
        } else if (op < 997) {
            // Goes back one frame, or stays at 0, where the rollback takes out units started in
            // that frame too.
            if (frame > 0) world.SetFrameRate(--frame);
            units.Rollback();
            // The rollback disables some units and restores others, so the old pointers no longer
            // tell what is live; the list is rebuilt from the enabled units of both camps.
            live.clear();
            for (int camp = 0; camp < 2; ++camp)
                for (Unit* u : *units.GetEntities(camp))
                    if (u->Enable()) live.push_back(u);
        } else {
            units.Clear();
            live.clear();
        }
        mostListed = std::max(mostListed, units.Count());
        // Every listed entity's id in both camps, and ids nothing carries.
        std::vector<int> ids = {-1, 0, 100000};
        // Includes disabled units still listed, whose ids must not find them, and the ids of one
        // camp are also asked for in the other.
        for (int camp = 0; camp < 2; ++camp)
            for (Unit* u : *units.GetEntities(camp)) ids.push_back(u->InstanceId());
        for (int camp = 0; camp < 2; ++camp) {
            for (int id : ids) {
                Unit* expected = walk(camp, id);
                ASSERT_EQ(units.FindActiveEntityByInstanceId(camp, id), expected)
                    << "step " << step << ", camp " << camp << ", id " << id;
                ++checks;
                found += expected != nullptr;
            }
        }
    }
    // Two lookups that both return null agree without proving much, so more than a quarter must
    // find a unit.
    EXPECT_GT(found, checks / 4) << "the lookups found something often enough to mean anything";
    EXPECT_GT(mostListed, 64) << "the index grew past its first table";
}
