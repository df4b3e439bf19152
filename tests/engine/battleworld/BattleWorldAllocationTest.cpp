// Heap allocations of the battle world's steady logic frames, counted per thread.
#include "common/AllocationCounter.h"
#include "common/BattleWorldBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <thread>

namespace {

TEST(BattleWorldAllocationTest, TheCounterCountsTheCallingThreadsAllocations) {
    // Calls of the allocation functions themselves, which the compiler may not leave out.
    const auto allocate = [](std::size_t size) { ::operator delete(::operator new(size)); };
    const long before = Testing::Allocations();
    allocate(8);
    allocate(512);
    EXPECT_EQ(Testing::Allocations() - before, 2);
    // Another thread's allocations are its own.
    long workerCount = -1;
    std::thread worker([&] {
        const long start = Testing::Allocations();
        allocate(8);
        workerCount = Testing::Allocations() - start;
    });
    const long afterStart = Testing::Allocations();
    worker.join();
    EXPECT_EQ(workerCount, 1);
    EXPECT_EQ(Testing::Allocations(), afterStart);
}

// The loaded battle, warmed up past its first frames, runs logic frames one at a time, as the
// frame-number commands bring them, without a heap allocation.
TEST(BattleWorldAllocationTest, SteadyLogicFramesAllocateNothing) {
    Testing::LoadedBattle battle;
    battle.world.SetCorrectFrameRate(300);
    const long framesBefore = battle.driver.frames;
    const long before = Testing::Allocations();
    for (int frame = 301; frame <= 800; ++frame) battle.world.SetCorrectFrameRate(frame);
    EXPECT_EQ(Testing::Allocations() - before, 0);

    // The frames counted did the work: full lanes, heroes, 500 frames run.
    EXPECT_EQ(battle.world.FrameRate(), 800);
    EXPECT_EQ(battle.driver.frames - framesBefore, 500);
    EXPECT_GT(battle.world.Monsters().GetCampActiveCount(0), Testing::LoadedBattle::kMonstersPerCamp / 2);
    EXPECT_EQ(battle.world.Heroes().GetCampActiveCount(0), Testing::LoadedBattle::kHeroesPerCamp);
}

}  // namespace
