// Value histories: reading back at any frame, rolling back to a frame, and the two entry modes.
#include "engine/battleworld/SnapshotRecorder.h"

#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Engine::SnapshotItem;
using Engine::SnapshotRecorder;

namespace {

using Calls = std::vector<std::pair<int, int>>;

// Builds a history in single-entry mode. The pairs go through Take in the order given, so a
// repeated frame replaces its earlier value and unsorted frames stay unsorted.
SnapshotRecorder<int> Single(std::initializer_list<std::pair<int, int>> entries) {
    SnapshotRecorder<int> r(false);
    for (auto [frame, value] : entries) r.Take(frame, value);
    return r;
}

// Copies the entries out in list order, without sorting, so comparisons also check each entry's
// position.
Calls Entries(const SnapshotRecorder<int>& r) {
    Calls out;
    for (int i = 0; i < r.Count(); ++i) out.emplace_back(r.Get(i).FrameRate, r.Get(i).Value);
    return out;
}

}  // namespace

// The two ways of asking for a frame differ on an empty history: FrameRate() gives -1, while
// FindValue writes 0 to its out parameter, replacing the 99 set here. The rollback and clear calls
// report false because nothing was removed, and their callbacks do not run.
TEST(SnapshotRecorderTest, EmptyHistoryAnswersTheDefaults) {
    SnapshotRecorder<int> r(false);
    int frame = 99;
    EXPECT_EQ(r.Value(), 0);
    EXPECT_EQ(r.FrameRate(), -1);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.FindValue(5, frame), 0);
    EXPECT_EQ(frame, 0);
    int calls = 0;
    r.FindValues(5, [&](int, int) { ++calls; });
    EXPECT_FALSE(r.RollbackValues(0, [&](int, int) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(r.ClearPredictedDirty(0));
    EXPECT_FALSE(r.ClearBeforeDirty(100));
    EXPECT_EQ(r.ToString(), "");
    EXPECT_THROW(r.Get(0), Util::ArgumentOutOfRangeException);
}

TEST(SnapshotRecorderTest, SingleEntryReplacesWithinAFrameAndKeepsPosition) {
    auto r = Single({{5, 1}, {5, 2}});
    EXPECT_EQ(Entries(r), (Calls{{5, 2}}));

    // The second value for frame 5 arrives after frame 6 but overwrites the old entry in place, so
    // 5 stays ahead of 6 and the list stays in frame order.
    auto s = Single({{5, 1}, {6, 2}, {5, 3}});
    EXPECT_EQ(Entries(s), (Calls{{5, 3}, {6, 2}}));

    // Clearing keeps the mode.
    s.Clear();
    s.Take(4, 1);
    s.Take(4, 2);
    EXPECT_EQ(Entries(s), (Calls{{4, 2}}));
}

TEST(SnapshotRecorderTest, MultiEntryKeepsEveryValueAndReadsByExactFrame) {
    SnapshotRecorder<int> r(true);
    r.Take(5, 10);
    r.Take(5, 20);
    EXPECT_EQ(r.Count(), 2);
    Calls seen;
    r.FindValues(5, [&](int f, int v) { seen.emplace_back(f, v); });
    EXPECT_EQ(seen, (Calls{{5, 10}, {5, 20}}));
    int frame = -1;
    // With several values in one frame the answer depends on the query. Asking for frame 5 itself
    // gives its first value, 10; asking for 6, which has no entry, gives the last value before it,
    // 20.
    EXPECT_EQ(r.FindValue(5, frame), 10);
    EXPECT_EQ(r.FindValue(6, frame), 20);
    EXPECT_EQ(frame, 5);
}

// Between two entries the earlier one holds: a query at 5 gives 30 from frame 3. Before the first
// entry the default is returned with frame 0, so a reported 0 can also mean that nothing was
// recorded yet.
TEST(SnapshotRecorderTest, FindValueGivesTheValueInForceAtAnyFrame) {
    const auto r = Single({{3, 30}, {7, 70}});
    struct Case {
        int query, value, frame;
    };
    for (const Case& c : {Case{2, 0, 0}, Case{3, 30, 3}, Case{5, 30, 3}, Case{7, 70, 7}, Case{9, 70, 7}}) {
        // Starting from a value that no case expects shows that FindValue writes the frame on each
        // path, the default one included.
        int frame = -5;
        EXPECT_EQ(r.FindValue(c.query, frame), c.value) << "query " << c.query;
        EXPECT_EQ(frame, c.frame) << "query " << c.query;
        EXPECT_EQ(r.FindValue(c.query), c.value);
    }
    SnapshotRecorder<int> withDefault(false);
    withDefault.SetDefValue(-7);
    withDefault.Take(3, 1);
    EXPECT_EQ(withDefault.FindValue(1), -7);
    EXPECT_EQ(withDefault.DefValue(), -7);
}

// The frame given is itself dropped: 7 removes the entry at 7, while 8 lies past the end, removes
// nothing and returns false. With 3 the whole history goes.
TEST(SnapshotRecorderTest, ClearPredictedDirtyDropsTheFrameAndEverythingAfter) {
    struct Case {
        int frame;
        bool removed;
        Calls left;
    };
    for (const Case& c :
         {Case{5, true, {{3, 30}}}, Case{7, true, {{3, 30}}}, Case{8, false, {{3, 30}, {7, 70}}}, Case{3, true, {}}}) {
        auto r = Single({{3, 30}, {7, 70}});
        EXPECT_EQ(r.ClearPredictedDirty(c.frame), c.removed) << "frame " << c.frame;
        EXPECT_EQ(Entries(r), c.left) << "frame " << c.frame;
    }
    // After a rollback to 5 the value of 3 is in force again and 5 records anew.
    auto r = Single({{3, 30}, {5, 50}, {7, 70}});
    r.ClearPredictedDirty(5);
    EXPECT_EQ(r.Value(), 30);
    r.Take(5, 55);
    EXPECT_EQ(Entries(r), (Calls{{3, 30}, {5, 55}}));
}

// A rollback step passes a history by when its bound says it holds nothing at or after the landing frame:
// the bound must never hide an entry, and it must let the usual history (nothing that late) be passed by.
TEST(SnapshotRecorderTest, TheFrameBoundNeverHidesAnEntry) {
    for (const bool multi : {false, true}) {
        SnapshotRecorder<int> r(multi);
        // Checks one direction only: where the bound says no, no entry may lie at or after that
        // frame. A yes without such an entry is allowed, since it costs a needless walk but loses
        // nothing.
        auto check = [&](const char* step) {
            for (int frame = -2; frame <= 12; ++frame) {
                if (r.MayHoldFrom(frame)) continue;
                for (int i = 0; i < r.Count(); ++i)
                    EXPECT_LT(r.Get(i).FrameRate, frame) << step << ", frame " << frame << ", multi " << multi;
            }
        };
        EXPECT_FALSE(r.MayHoldFrom(0));
        r.Take(3, 1);
        r.Take(7, 2);
        check("in order");
        EXPECT_TRUE(r.MayHoldFrom(7));
        EXPECT_FALSE(r.MayHoldFrom(8));
        r.Take(5, 3);  // out of order
        r.Take(9, 4);
        r.Take(1, 5);
        check("out of order");
        EXPECT_TRUE(r.MayHoldFrom(9));
        // The list is 3, 7, 5, 9, 1 at this point. The cut falls at the first entry at or after 6,
        // which is 7, and takes everything behind it, so 5 and 1 go too and 3 alone is left.
        r.ClearPredictedDirty(6);
        check("after a rollback");
        r.ClearPredictedDirty(8);
        check("after a rollback that dropped nothing");
        r.Take(6, 6);
        check("recorded again");
        EXPECT_TRUE(r.MayHoldFrom(6));
        r.RollbackValues(2);
        check("after the values' rollback");
        r.ClearBeforeDirty(2);
        check("after the leading entries went");
        r.Clear();
        // An emptied history has to answer no even for a very early frame, so Clear must reset the
        // bound along with the entries.
        EXPECT_FALSE(r.MayHoldFrom(-1000));
        r.Take(2, 7);
        EXPECT_TRUE(r.MayHoldFrom(2));
        EXPECT_FALSE(r.MayHoldFrom(3));
        // In order, each rollback step leaves the bound at the last frame kept, so the next step passes
        // the history by unless it lands at or before that frame.
        r.Take(4, 8);
        r.Take(6, 9);
        // The frames are 2, 4, 6. Dropping from 5 leaves 4 as the last frame, so 5 is passed by
        // and 4 is not; dropping from 4 then leaves 2, and 3 is passed by.
        r.ClearPredictedDirty(5);
        EXPECT_FALSE(r.MayHoldFrom(5));
        EXPECT_TRUE(r.MayHoldFrom(4));
        r.ClearPredictedDirty(4);
        EXPECT_FALSE(r.MayHoldFrom(3));
        check("after the steps");
    }
}

// Unlike ClearPredictedDirty, which cuts the list at one position, this goes by each entry's own
// frame: the entry of frame 2 survives although it stands behind those removed.
TEST(SnapshotRecorderTest, RollbackValuesRemovesOneByOneAndReportsEach) {
    SnapshotRecorder<int> r(true);
    for (auto [f, v] : Calls{{3, 30}, {7, 70}, {5, 50}, {7, 70}, {2, 20}}) r.Take(f, v);
    Calls reported;
    std::vector<int> countsSeen;
    // Each entry is already gone when its callback runs, so the count falls from 5 to 4, 3 and 2
    // as the callbacks see it.
    EXPECT_TRUE(r.RollbackValues(5, [&](int f, int v) {
        reported.emplace_back(f, v);
        countsSeen.push_back(r.Count());
    }));
    // List order, whatever the frames; duplicates removed one at a time.
    EXPECT_EQ(reported, (Calls{{7, 70}, {5, 50}, {7, 70}}));
    EXPECT_EQ(countsSeen, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(Entries(r), (Calls{{3, 30}, {2, 20}}));
    EXPECT_FALSE(r.RollbackValues(8, [&](int, int) { ADD_FAILURE(); }));

    auto s = Single({{3, 30}, {7, 70}});
    EXPECT_TRUE(s.RollbackValues(5));
    EXPECT_EQ(Entries(s), (Calls{{3, 30}}));
}

TEST(SnapshotRecorderTest, RollbackValuesCallbackMayChangeTheHistory) {
    SnapshotRecorder<int> r(true);
    r.Take(1, 1);
    r.Take(4, 4);
    r.Take(5, 5);
    // The callback records into the history being rolled back: frame 4 adds (1, 40) and frame 5
    // adds (2, 50). Both land before the rollback frame and stay. Multi-entry mode matters here,
    // because in single-entry mode (1, 40) would replace (1, 1).
    r.RollbackValues(4, [&](int f, int v) { r.Take(f - 3, v * 10); });
    EXPECT_EQ(Entries(r), (Calls{{1, 1}, {1, 40}, {2, 50}}));
}

TEST(SnapshotRecorderTest, RollbackValuesLeavesRemovedEntriesRemovedWhenTheCallbackThrows) {
    SnapshotRecorder<int> r(true);
    r.Take(1, 1);
    r.Take(2, 2);
    r.Take(3, 3);
    // The entry of frame 2 is removed before its callback throws, and frame 3 is not reached yet.
    // The history is then partly rolled back, with 1 and 3 left, and a caller that catches the
    // exception can finish with another rollback.
    EXPECT_THROW(r.RollbackValues(2,
                                  [](int f, int) {
                                      if (f == 2) throw Util::InvalidOperationException("boom");
                                  }),
                 Util::InvalidOperationException);
    EXPECT_EQ(Entries(r), (Calls{{1, 1}, {3, 3}}));
    // The scratch queue is free again.
    EXPECT_TRUE(r.RollbackValues(3));
    EXPECT_EQ(Entries(r), (Calls{{1, 1}}));
}

// The comparison is strict: entries at the given frame stay, so 3 removes nothing and 5 removes
// the entry of 3 while keeping both values of 5. The callback gets one call per dropped entry.
TEST(SnapshotRecorderTest, ClearBeforeDirtyDropsLeadingEarlierEntries) {
    struct Case {
        int frame;
        bool removed;
        Calls left;
    };
    for (const Case& c : {Case{5, true, {{5, 50}, {5, 51}, {7, 70}}},
                          Case{3, false, {{3, 30}, {5, 50}, {5, 51}, {7, 70}}}, Case{8, true, {}}}) {
        SnapshotRecorder<int> r(true);
        for (auto [f, v] : Calls{{3, 30}, {5, 50}, {5, 51}, {7, 70}}) r.Take(f, v);
        Calls called;
        EXPECT_EQ(r.ClearBeforeDirty(c.frame, [&](int f, int v) { called.emplace_back(f, v); }), c.removed);
        EXPECT_EQ(Entries(r), c.left) << "frame " << c.frame;
        EXPECT_EQ(called.size(), 4 - c.left.size());
    }
    // The latest entry before the frame goes too: the default is in force between it and the next.
    auto r = Single({{3, 30}, {7, 70}});
    EXPECT_TRUE(r.ClearBeforeDirty(5));
    EXPECT_EQ(r.FindValue(5), 0);
}

TEST(SnapshotRecorderTest, RemoveNeedsTheSameFrameAndAnEqualValue) {
    auto r = Single({{3, 30}, {7, 70}});
    EXPECT_FALSE(r.Remove(SnapshotItem<int>(3, 31)));
    EXPECT_EQ(r.Count(), 2);
    EXPECT_TRUE(r.Remove(SnapshotItem<int>(3, 30)));
    EXPECT_EQ(Entries(r), (Calls{{7, 70}}));
}

namespace {
// A value type brings its own equality, which Remove compares with, and its own ToString, which
// the history's text form uses.
struct Info {
    int a = 0;
    int b = 0;
    friend bool operator==(const Info&, const Info&) = default;
    std::string ToString() const { return "a=" + std::to_string(a) + " b=" + std::to_string(b); }
};
struct Named {
    std::string name;
    std::string ToString() const { return name; }
};
}  // namespace

TEST(SnapshotRecorderTest, TextFormListsEveryEntryInTheValuesOwnForm) {
    EXPECT_EQ(Single({{3, 5}, {7, 9}}).ToString(), "frameRate:3,value:[5],frameRate:7,value:[9]");

    SnapshotRecorder<bool> flags(false);
    // Booleans are written as True and False, with capitals, unlike the 1 and 0 or true and false
    // of the standard streams.
    flags.Take(1, true);
    flags.Take(2, false);
    EXPECT_EQ(flags.ToString(), "frameRate:1,value:[True],frameRate:2,value:[False]");

    SnapshotRecorder<Info> infos(true);
    infos.Take(4, Info{1, 2});
    infos.Take(4, Info{1, 2});
    EXPECT_EQ(infos.ToString(), "frameRate:4,value:[a=1 b=2],frameRate:4,value:[a=1 b=2]");
    // Of two equal entries one is removed and the other stays.
    EXPECT_TRUE(infos.Remove(SnapshotItem<Info>(4, Info{1, 2})));
    EXPECT_EQ(infos.Count(), 1);

    Named n{"hero"};
    SnapshotRecorder<Named*> refs(true);
    // For pointers the text comes from the object pointed to, and a null pointer gives empty
    // brackets.
    refs.Take(2, &n);
    refs.Take(3, nullptr);
    EXPECT_EQ(refs.ToString(), "frameRate:2,value:[hero],frameRate:3,value:[]");
}

TEST(SnapshotRecorderTest, OutOfOrderRecordingStillFollowsListOrder) {
    // Nothing sorts: a frame earlier than the last is appended, and the walks go by list position.
    auto r = Single({{7, 70}, {3, 30}});
    // Frames 3 and 7 are already present, so their values are replaced where they stand; 9 is new
    // and goes to the end.
    r.Take(3, 31);
    r.Take(9, 90);
    r.Take(7, 71);
    EXPECT_EQ(Entries(r), (Calls{{7, 71}, {3, 31}, {9, 90}}));
    int frame = -1;
    EXPECT_EQ(r.FindValue(5, frame), 0);  // the first entry already lies after 5
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(r.FindValue(8, frame), 31);  // stops before 9, at the entry before it
    EXPECT_EQ(frame, 3);
    EXPECT_TRUE(r.ClearPredictedDirty(5));  // from the first entry at or after 5: everything
    EXPECT_EQ(r.Count(), 0);
    // Cleared, the history is in order again.
    r.Take(1, 10);
    r.Take(2, 20);
    EXPECT_EQ(r.FindValue(5, frame), 20);
    EXPECT_EQ(frame, 2);
}
