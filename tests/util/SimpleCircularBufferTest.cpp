/*
 * Checks a queue kept in a ring of storage that doubles when full, and that can also be read,
 * written and cut by index from the oldest element. The elements can run over the end of the
 * storage and continue at its front, so much of the test data is laid out that way first. Growing,
 * removing and resizing all have to keep the order from oldest to newest. Tests often add one more
 * element after a change, because a wrong tail shows only with the next Enqueue.
 */
#include "util/SimpleCircularBuffer.h"

#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ring = Util::SimpleCircularBuffer<std::string>;

// The elements, oldest first, read through the indexer.
std::vector<std::string> Contents(const Ring& ring) {
    // Leaves the ring as it is, unlike Drain below, so a test can check the contents and carry on.
    std::vector<std::string> out;
    for (int i = 0; i < ring.Count(); ++i) out.push_back(ring[i]);
    return out;
}

// Empties the ring through TryDequeue, which makes it a check of the dequeue path and of the order
// at once.
std::vector<std::string> Drain(Ring& ring) {
    std::vector<std::string> out;
    std::string item;
    while (ring.TryDequeue(item)) out.push_back(item);
    return out;
}

// A ring whose elements wrap around the end of its storage: capacity 4, tail at position 2.
Ring Wrapped(const std::vector<std::string>& items) {
    // Two elements go in and out again, which moves both ends to position 2. Four items then lie
    // at 2, 3, 0 and 1, and three at 2, 3 and 0. More than four would make the ring grow, and the
    // layout would be lost.
    Ring ring(4);
    ring.Enqueue("x");
    ring.Enqueue("y");
    ring.Dequeue();
    ring.Dequeue();
    for (const auto& item : items) ring.Enqueue(item);
    return ring;
}

// The parameter name is passed in because it differs: the constructor reports "capacity" and the
// setter "value".
template <class F>
void ExpectOutOfRange(F f, const std::string& param) {
    try {
        f();
        FAIL() << "no exception";
    } catch (const Util::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), param);
        EXPECT_NE(std::string(e.what()).find("must be positive"), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(SimpleCircularBufferTest, FullRingDoublesAndKeepsOrder) {
    Ring ring(2);
    ring.Enqueue("P");
    ring.Enqueue("Q");
    EXPECT_EQ(ring.Capacity(), 2);
    ring.Enqueue("R");
    EXPECT_EQ(ring.Capacity(), 4);
    EXPECT_EQ(ring.Count(), 3);
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"P", "Q", "R"}));
}

TEST(SimpleCircularBufferTest, GrowingAWrappedRingKeepsOrder) {
    Ring ring = Wrapped({"A", "B", "C", "D"});  // full, wrapped
    // The storage holds C, D, A, B at this point. Copying it straight across would put C first, so
    // growth has to start from the oldest element.
    ring.Enqueue("E");
    EXPECT_EQ(ring.Capacity(), 8);
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST(SimpleCircularBufferTest, EmptyRingPeeksAndDequeuesNothing) {
    Ring ring(3);
    // Filled beforehand to show that a failed TryPeek or TryDequeue resets the output and does not
    // leave the old value in it.
    std::string item = "stale";
    EXPECT_FALSE(ring.TryPeek(item));
    EXPECT_EQ(item, "");
    item = "stale";
    EXPECT_FALSE(ring.TryDequeue(item));
    EXPECT_EQ(item, "");
    try {
        ring.Dequeue();
        FAIL() << "no exception";
    } catch (const Util::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "queue exhausted");
    }

    ring.Enqueue("P");
    EXPECT_TRUE(ring.TryPeek(item));
    EXPECT_EQ(item, "P");
    EXPECT_EQ(ring.Count(), 1);  // peek leaves it
    EXPECT_EQ(ring.Dequeue(), "P");
    EXPECT_THROW(ring.Dequeue(), Util::InvalidOperationException);
}

TEST(SimpleCircularBufferTest, RemoveAtKeepsTheOrderOfTheRest) {
    struct Case {
        std::vector<std::string> items;
        int index;
        std::vector<std::string> expected;
    };
    // An index equal to the count, 3 here, and a negative one remove nothing. Index 0 and the last
    // index are the two ends, where the head or the tail is affected.
    const std::vector<Case> cases = {
        {{"P", "Q", "R"}, 1, {"P", "R"}},       {{"P", "Q", "R"}, 0, {"Q", "R"}},
        {{"P", "Q", "R"}, 2, {"P", "Q"}},       {{"P", "Q", "R"}, 3, {"P", "Q", "R"}},
        {{"P", "Q", "R"}, -1, {"P", "Q", "R"}}, {{"P", "Q", "R", "S"}, 2, {"P", "Q", "S"}},
    };
    for (const Case& c : cases) {
        // The same case runs on a straight and a wrapped layout, since closing the gap at index 1
        // crosses the end of the storage only in the second.
        for (bool wrapped : {false, true}) {
            Ring ring = wrapped ? Wrapped(c.items) : Ring(4);
            if (!wrapped)
                for (const auto& item : c.items) ring.Enqueue(item);
            ring.RemoveAt(c.index);
            EXPECT_EQ(Contents(ring), c.expected) << "index " << c.index << " wrapped " << wrapped;
            ring.Enqueue("N");  // the newest stays the newest after a removal
            auto expected = c.expected;
            expected.push_back("N");
            EXPECT_EQ(Drain(ring), expected) << "index " << c.index << " wrapped " << wrapped;
        }
    }
}

TEST(SimpleCircularBufferTest, IndexerOutsideTheElementsGivesNullAndIgnoresWrites) {
    Ring ring = Wrapped({"P", "Q", "R"});
    EXPECT_EQ(ring[0], "P");
    EXPECT_EQ(ring[2], "R");
    // Index 3 is the free fourth position of the storage, while 4 and 5 lie beyond it. The limit
    // is therefore the count and not the capacity; -1 must not wrap round to the newest element.
    for (int index : {-1, 3, 4, 5}) {
        EXPECT_EQ(ring[index], "") << index;
        ring.Set(index, "X");
    }
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"P", "Q", "R"}));
    ring.Enqueue("S");
    EXPECT_EQ(ring[3], "S");
    ring.Set(1, "q");
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"P", "q", "R", "S"}));
}

TEST(SimpleCircularBufferTest, SettingCapacity) {
    struct Case {
        int capacity;
        std::vector<std::string> expected;
    };
    // Each case starts from P, Q, R in a wrapped ring of capacity 4. Lowering the capacity drops
    // the newest elements, and 0 drops them all.
    const std::vector<Case> cases = {
        {1, {"P"}},  // lowering below the count keeps the oldest
        {2, {"P", "Q"}},
        {3, {"P", "Q", "R"}},
        {4, {"P", "Q", "R"}},  // the same value
        {10, {"P", "Q", "R"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        Ring ring = Wrapped({"P", "Q", "R"});
        ring.Capacity(c.capacity);
        EXPECT_EQ(ring.Capacity(), c.capacity);
        EXPECT_EQ(ring.Count(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Contents(ring), c.expected) << "capacity " << c.capacity;
        // Where the kept elements fill the new capacity, as with 1, 2, 3 and 0, this Enqueue also
        // has to grow the ring.
        ring.Enqueue("N");  // the next element goes after the kept ones
        auto expected = c.expected;
        expected.push_back("N");
        EXPECT_EQ(Drain(ring), expected) << "capacity " << c.capacity;
    }
}

TEST(SimpleCircularBufferTest, NegativeCapacityThrows) {
    ExpectOutOfRange([] { Ring ring(-1); }, "capacity");
    Ring ring(2);
    ring.Enqueue("P");
    ExpectOutOfRange([&] { ring.Capacity(-3); }, "value");
    // The refused value leaves both the capacity and the element untouched.
    EXPECT_EQ(ring.Capacity(), 2);
    EXPECT_EQ(Drain(ring), std::vector<std::string>{"P"});
}

TEST(SimpleCircularBufferTest, ClearEmptiesAndStartsAgainAtTheFront) {
    Ring ring = Wrapped({"P", "Q", "R"});
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring[0], "");
    EXPECT_EQ(ring.Capacity(), 4);
    // Five elements are one more than the kept capacity of 4, so this fills the cleared ring and
    // also makes it grow.
    for (const char* item : {"A", "B", "C", "D", "E"}) ring.Enqueue(item);
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

// Doubling 0 would stay at 0, so growth from an empty ring has to jump to a fixed 4. The second
// element fits without growing again.
TEST(SimpleCircularBufferTest, ZeroCapacityRingGrowsOnEnqueue) {
    Ring ring(0);
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring[0], "");
    ring.Enqueue("P");
    ring.Enqueue("Q");
    EXPECT_EQ(ring.Capacity(), 4);
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"P", "Q"}));
}
