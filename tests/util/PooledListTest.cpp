/*
 * Checks a list that keeps its elements packed at the front of a buffer and fills the hole of a
 * removed one with the last element. Removal therefore changes the order, and callers may not rely
 * on it. EndIndex is the count and the buffer's size is the capacity; the positions between them
 * must be null, which many tests check after a change. Null itself is not an element: adding it is
 * refused and removing it finds nothing.
 */
#include "util/Exceptions.h"
#include "util/TPooledList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Elements are compared by address, so two items with the same id would still be different.
struct Item {
    int id;
};

using List = Util::TPooledList<Item*>;

// Copies only the positions in use; the buffer itself can be longer.
std::vector<Item*> Elements(const List& list) {
    return std::vector<Item*>(list.buffer.begin(), list.buffer.begin() + list.EndIndex);
}

// Positions past EndIndex must hold null, or stale references would outlive their removal.
void ExpectTailIsNull(const List& list) {
    for (std::size_t i = static_cast<std::size_t>(list.EndIndex); i < list.buffer.size(); ++i)
        EXPECT_EQ(list.buffer[i], nullptr) << "position " << i;
}

class PooledListTest : public ::testing::Test {
protected:
    // Four items exactly fill a default list, so the next Add in a test makes it grow to 8.
    void SetUp() override {
        for (Item* item : {&p, &q, &r, &s}) list.Add(item);
    }
    Item p{1}, q{2}, r{3}, s{4};
    List list;
};

}  // namespace

// Capacity goes 0, 4, 8, 16: the first Add makes four positions, the fifth element doubles them
// and the ninth doubles them again. Nine items are the fewest that show both doublings.
TEST(PooledListConstructionTest, CapacityZeroHasNoBufferAndGrowsBy4ThenDoubles) {
    List list(0);
    EXPECT_TRUE(list.buffer.empty());
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.Remove(nullptr), false);
    list.RemoveAt(0);  // no buffer: nothing

    Item items[9]{};
    EXPECT_EQ(list.Add(&items[0]), 0);
    EXPECT_EQ(list.buffer.size(), 4u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(list.Add(&items[i]), i);
    EXPECT_EQ(list.buffer.size(), 4u);
    EXPECT_EQ(list.Add(&items[4]), 4);
    EXPECT_EQ(list.buffer.size(), 8u);
    for (int i = 5; i < 9; ++i) list.Add(&items[i]);
    EXPECT_EQ(list.buffer.size(), 16u);
    EXPECT_EQ(list.size(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list.buffer[static_cast<std::size_t>(i)], &items[i]);
    ExpectTailIsNull(list);
}

TEST(PooledListConstructionTest, DefaultHasFourPositionsAndGivenCapacityIsKept) {
    EXPECT_EQ(List().buffer.size(), 4u);
    EXPECT_EQ(List(16).buffer.size(), 16u);
    EXPECT_EQ(List(1).size(), 0);
}

TEST(PooledListConstructionTest, NegativeCapacityThrowsNamingCapacity) {
    try {
        List list(-1);
        FAIL() << "no exception";
    } catch (const Util::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "capacity");
        EXPECT_NE(std::string(e.what()).find("capacity"), std::string::npos);
    }
}

TEST_F(PooledListTest, RemoveMovesLastIntoTheHole) {
    EXPECT_TRUE(list.Remove(&q));
    // s moves from position 3 into position 1, which q held. Position 3 must then be nulled, or s
    // would sit in the buffer twice.
    EXPECT_EQ(Elements(list), (std::vector<Item*>{&p, &s, &r}));
    ExpectTailIsNull(list);
    EXPECT_FALSE(list.Contains(&q));
    EXPECT_FALSE(list.Remove(&q));  // already gone
    EXPECT_FALSE(list.Remove(nullptr));

    EXPECT_TRUE(list.Remove(&r));  // the last one: no move, just emptied
    EXPECT_EQ(Elements(list), (std::vector<Item*>{&p, &s}));
    ExpectTailIsNull(list);
}

// Only the first match is removed. The second p, being last, fills position 0, so the list looks
// as if the added p had been taken; the next Remove brings s to the front instead.
TEST_F(PooledListTest, RemoveTakesTheFirstOfEqualElements) {
    list.Add(&p);  // p, q, r, s, p
    EXPECT_TRUE(list.Remove(&p));
    EXPECT_EQ(Elements(list), (std::vector<Item*>{&p, &q, &r, &s}));  // the last p filled position 0
    EXPECT_TRUE(list.Remove(&p));
    EXPECT_EQ(Elements(list), (std::vector<Item*>{&s, &q, &r}));
    EXPECT_FALSE(list.Contains(&p));
}

TEST_F(PooledListTest, RemoveAtOutsideTheElementsAndAddNullChangeNothing) {
    // 4 equals the count and is the first index with no element. The buffer is also full at 4, so
    // these indexes would read past its end if they were not refused.
    for (int index : {4, 5, -1, 100}) {
        list.RemoveAt(index);
        EXPECT_EQ(Elements(list), (std::vector<Item*>{&p, &q, &r, &s})) << "index " << index;
    }
    // -1 marks a refused element, since a successful Add returns its position, which starts at 0.
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(list.buffer.size(), 4u);  // a null did not grow the full buffer

    list.RemoveAt(0);
    EXPECT_EQ(Elements(list), (std::vector<Item*>{&s, &q, &r}));
    ExpectTailIsNull(list);
}

// Clear keeps the 8 positions for reuse but nulls them, so nothing stays referenced. Release
// leaves the list as if made with capacity 0, and the next Add starts again with 4.
TEST_F(PooledListTest, ClearKeepsTheBufferAndReleaseDropsIt) {
    list.Add(&p);  // grows to 8
    list.Clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.buffer.size(), 8u);
    ExpectTailIsNull(list);
    EXPECT_FALSE(list.Contains(&p));
    EXPECT_EQ(list.Add(&r), 0);

    list.Release();
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(list.buffer.empty());
    EXPECT_FALSE(list.Contains(&r));
    EXPECT_EQ(list.Add(&q), 0);
    EXPECT_EQ(list.buffer.size(), 4u);
    EXPECT_EQ(Elements(list), std::vector<Item*>{&q});
}

TEST(PooledListHandleTest, WorksThroughTheBaseWithOwningHandles) {
    // A handle type that is not a raw pointer: equality is the handle's own.
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    std::unique_ptr<Util::TPooledListBase<std::shared_ptr<int>>> list =
        std::make_unique<Util::TPooledList<std::shared_ptr<int>>>(0);
    EXPECT_EQ(list->Add(a), 0);
    EXPECT_EQ(list->Add(b), 1);
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_TRUE(list->Contains(b));
    // One reference is the local variable and the other the list's.
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_TRUE(list->Remove(a));
    EXPECT_EQ(a.use_count(), 1);  // the removed position no longer holds it
    // b is now at position 0, moved there when a was removed. Its count falls to 1 only if the
    // position it left was emptied as well.
    list->RemoveAt(0);
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(list->size(), 0);
}
