// The battle random source: per-frame draw counts, per-mille chances, and rewinding the native
// generator on rollback so the draws after it repeat the first run's.
#include "engine/battleworld/FRandom.h"

#include "engine/NativeLibrary.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::BattleEntity;
using Engine::FRandom;

namespace {

// Records the calls into the native generator; the fake stands in so the calls can be seen.
std::vector<std::string> g_calls;
int g_next = 0;
void FakeSeed(int seed) { g_calls.push_back("seed " + std::to_string(seed)); }
int FakeRand(int max) {
    g_calls.push_back("rand " + std::to_string(max));
    return g_next;
}
void FakeDiscard(int n) { g_calls.push_back("discard " + std::to_string(n)); }

class FakeGenerator : public testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_next = 0;
        Engine::NativeLibrary::Halvex().SetFakes({{"ToolSet_InitRandSeed", reinterpret_cast<void*>(&FakeSeed)},
                                                  {"ToolSet_GetRand", reinterpret_cast<void*>(&FakeRand)},
                                                  {"ToolSet_RandDiscard", reinterpret_cast<void*>(&FakeDiscard)}});
    }
    void TearDown() override { Engine::NativeLibrary::Halvex().ClearFakes(); }

    BattleEntity world{2};
    FRandom random;
};

}  // namespace

TEST_F(FakeGenerator, PerMilleChancesDrawOnlyBetweenTheBounds) {
    world.SetFrameRate(1);
    EXPECT_FALSE(random.IsInRandomArea(0, 7));
    EXPECT_FALSE(random.IsInRandomArea(-5, 7));
    EXPECT_TRUE(random.IsInRandomArea(1000, 7));
    EXPECT_TRUE(random.IsInRandomArea(2000, 7));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(random.Recorder().Count(), 0);

    g_next = 499;
    EXPECT_TRUE(random.IsInRandomArea(500, 7));
    g_next = 500;
    EXPECT_FALSE(random.IsInRandomArea(500, 7));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"rand 1000", "rand 1000"}));
    EXPECT_EQ(random.Recorder().Value(), 2);
}

TEST_F(FakeGenerator, OneEntryPerFrameHoldsTheRunningCount) {
    world.SetFrameRate(7);
    for (int i = 0; i < 3; ++i) random.Rand(10, 1);
    ASSERT_EQ(random.Recorder().Count(), 1);
    EXPECT_EQ(random.Recorder().Get(0).FrameRate, 7);
    EXPECT_EQ(random.Recorder().Get(0).Value, 3);
    world.SetFrameRate(9);
    random.Rand(10, 2);
    EXPECT_EQ(random.Recorder().Get(1).FrameRate, 9);
    EXPECT_EQ(random.Recorder().Get(1).Value, 4);
}

TEST_F(FakeGenerator, RollbackReseedsAndSkipsTheDrawsThatRemain) {
    random.SetSeed(42);
    random.SetSeed(7);  // ignored: the seed is set once
    EXPECT_EQ(random.Seed(), 42);
    world.SetFrameRate(3);
    random.Rand(5, 1);
    random.Rand(5, 1);
    world.SetFrameRate(5);
    random.Rand(5, 1);
    random.Rand(5, 1);
    random.Rand(5, 1);
    g_calls.clear();

    world.SetFrameRate(6);  // nothing recorded at 6 or later: the generator is left alone
    random.Rollback();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(random.Recorder().Count(), 2);

    world.SetFrameRate(4);
    random.Rollback();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"seed 42", "discard 2"}));
    EXPECT_EQ(random.Recorder().Count(), 1);

    g_calls.clear();
    world.SetFrameRate(0);
    random.Rollback();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"seed 42", "discard 0"}));
    EXPECT_EQ(random.Recorder().Count(), 0);
}

TEST_F(FakeGenerator, DisposedSourceDrawsNothing) {
    random.SetSeed(3);
    random.Dispose();
    g_calls.clear();
    world.SetFrameRate(2);
    EXPECT_EQ(random.Rand(10, 1), 0);
    random.SetSeed(4);
    random.Rollback();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(random.Seed(), 0);
    EXPECT_EQ(random.Recorder().Count(), 0);
}

// Over the real native generator: after a rollback the draws of the re-run frames repeat.
TEST(FRandomTest, DrawsAfterARollbackRepeatTheFirstRun) {
    BattleEntity world(2);
    FRandom random;
    random.SetSeed(20240611);
    std::vector<std::vector<int>> firstRun;
    for (int frame = 0; frame < 20; ++frame) {
        world.SetFrameRate(frame);
        std::vector<int> draws;
        for (int i = 0; i < frame % 4; ++i) draws.push_back(random.Rand(1 << 20, 1));
        firstRun.push_back(draws);
    }
    // Step back frame by frame from 19 to 8, as the world does, then run forward again.
    for (int landing = 19; landing >= 8; --landing) {
        world.SetFrameRate(landing);
        random.Rollback();
    }
    for (int frame = 8; frame < 20; ++frame) {
        world.SetFrameRate(frame);
        std::vector<int> draws;
        for (int i = 0; i < frame % 4; ++i) draws.push_back(random.Rand(1 << 20, 1));
        EXPECT_EQ(draws, firstRun[static_cast<std::size_t>(frame)]) << "frame " << frame;
    }
}
