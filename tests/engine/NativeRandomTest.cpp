// The battle random generator through the real libHalvex.so, and through a fake table.
#include "common/LogCapture.h"
#include "engine/NativeLibrary.h"
#include "engine/Utils.h"

#include <gtest/gtest.h>

#include <vector>

using Engine::Utils;

TEST(NativeRandomTest, DiscardingNDrawsEqualsDrawingNTimes) {
    // Zero checks that discarding nothing leaves the sequence where it was; the large count would
    // expose a drift that builds up slowly.
    for (int n : {0, 1, 7, 1000, 123457}) {
        Utils::ToolSet_InitRandSeed(42);
        for (int i = 0; i < n; ++i) Utils::ToolSet_GetRand(1000);
        std::vector<int> drawn;
        for (int i = 0; i < 16; ++i) drawn.push_back(Utils::ToolSet_GetRand(1000));

        // The generator's state is shared by the static calls, so seeding again restarts the same
        // sequence for the second half.
        Utils::ToolSet_InitRandSeed(42);
        Utils::ToolSet_RandDiscard(n);
        std::vector<int> afterDiscard;
        for (int i = 0; i < 16; ++i) afterDiscard.push_back(Utils::ToolSet_GetRand(1000));
        EXPECT_EQ(drawn, afterDiscard) << "n = " << n;
    }
}

TEST(NativeRandomTest, DrawsStayBelowTheBoundAndNonPositiveBoundsAnswerZero) {
    Utils::ToolSet_InitRandSeed(7);
    int seen[10] = {};
    for (int i = 0; i < 2000; ++i) {
        const int v = Utils::ToolSet_GetRand(10);
        // These stop the test at once, because v is the index into seen on the next step.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++seen[v];
    }
    // 2000 draws over ten values average 200 each, so 100 leaves ample room, and the fixed seed
    // makes every run alike.
    for (int count : seen) EXPECT_GT(count, 100);
    EXPECT_EQ(Utils::ToolSet_GetRand(0), 0);
    EXPECT_EQ(Utils::ToolSet_GetRand(-5), 0);

    // A zero bound still uses its draw, so discards stay exact whatever the bounds were.
    Utils::ToolSet_InitRandSeed(9);
    Utils::ToolSet_GetRand(0);
    // The wide bound makes it very unlikely that two different positions in the sequence give the
    // same number.
    const int second = Utils::ToolSet_GetRand(1 << 30);
    Utils::ToolSet_InitRandSeed(9);
    Utils::ToolSet_RandDiscard(1);
    EXPECT_EQ(Utils::ToolSet_GetRand(1 << 30), second);
}

TEST(NativeRandomTest, SameSeedSameSequenceOtherSeedOtherSequence) {
    auto run = [](int seed) {
        Utils::ToolSet_InitRandSeed(seed);
        std::vector<int> v;
        for (int i = 0; i < 32; ++i) v.push_back(Utils::ToolSet_GetRand(1 << 20));
        return v;
    };
    EXPECT_EQ(run(1), run(1));
    EXPECT_NE(run(1), run(2));
}

namespace {
// Starts at a value the test never passes, so 77 can only come from the fake having been called.
int g_fakeBound = -1;
int FakeGetRand(int max) {
    g_fakeBound = max;
    return 5;
}
}  // namespace

TEST(NativeRandomTest, FakeTableReplacesTheLibraryAndMissingEntriesAreLoggedOnce) {
    Testing::LogCapture log;
    auto& halvex = Engine::NativeLibrary::Halvex();
    // The cast drops the function's type, so a fake must have exactly the signature it is called
    // with.
    halvex.SetFakes({{"ToolSet_GetRand", reinterpret_cast<void*>(&FakeGetRand)}});
    EXPECT_EQ(Utils::ToolSet_GetRand(77), 5);
    EXPECT_EQ(g_fakeBound, 77);
    Utils::ToolSet_RandDiscard(3);  // not in the table: logged, does nothing
    Utils::ToolSet_RandDiscard(3);
    EXPECT_EQ(log.Count(Host::LogType::Error), 1);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "ToolSet_RandDiscard"));
    // The table belongs to a shared object, so fakes left in place would also answer in later
    // tests.
    halvex.ClearFakes();
    Utils::ToolSet_InitRandSeed(1);
    EXPECT_NE(Utils::ToolSet_GetRand(1 << 30), 5);
}
