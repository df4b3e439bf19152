/*
 * Checks the item queue on a single thread: order across the wrap, refusal when full, who owns an
 * item at each point, and what happens to calls that meet a running Clear. Tracked items carry a
 * callback that their destructor runs, which makes the moment of release visible. The same
 * callback lets a test call back into the queue from inside Clear, so an overlap that would
 * otherwise need two threads happens at a fixed point on one.
 */
#include "util/ThreadSafeQueue_SPSC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

using Util::ThreadSafeQueue_SPSC;

// Runs its callback when destroyed, so a test can see (and act at) the moment the queue lets go.
struct Tracked {
    int id = 0;
    std::function<void()> onDestroy;
    ~Tracked() {
        if (onDestroy) onDestroy();
    }
};

// Without a callback the std::function is empty, and the destructor's check keeps it from being
// called.
std::unique_ptr<Tracked> MakeTracked(int id, std::function<void()> onDestroy = {}) {
    auto t = std::make_unique<Tracked>();
    t->id = id;
    t->onDestroy = std::move(onDestroy);
    return t;
}

}  // namespace

TEST(ThreadSafeQueueTest, FullRingRefusesAndOrderSurvivesTheWrap) {
    int items[5] = {};
    ThreadSafeQueue_SPSC<int*> queue(2);
    EXPECT_TRUE(queue.TryEnqueue(&items[0]));
    EXPECT_TRUE(queue.TryEnqueue(&items[1]));
    EXPECT_FALSE(queue.TryEnqueue(&items[2]));
    EXPECT_EQ(queue.Count(), 2);

    int* out = nullptr;
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out, &items[0]);
    EXPECT_TRUE(queue.TryEnqueue(&items[2]));  // lands in slot 0 again
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out, &items[1]);
    EXPECT_TRUE(queue.TryEnqueue(&items[3]));
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out, &items[2]);
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out, &items[3]);
    EXPECT_EQ(queue.Count(), 0);
}

TEST(ThreadSafeQueueTest, EmptyDequeueGivesFalseAndNull) {
    ThreadSafeQueue_SPSC<std::unique_ptr<Tracked>> queue(3);
    auto out = MakeTracked(7);
    EXPECT_FALSE(queue.TryDequeue(out));
    // A failed dequeue overwrites the caller's variable, so the handle to item 7 it held before is
    // gone.
    EXPECT_EQ(out, nullptr);

    ThreadSafeQueue_SPSC<int*> zero(0);  // a ring without slots refuses everything
    int x = 0;
    EXPECT_FALSE(zero.TryEnqueue(&x));
    int* p = &x;
    EXPECT_FALSE(zero.TryDequeue(p));
    EXPECT_EQ(p, nullptr);
    zero.Clear();
}

TEST(ThreadSafeQueueTest, RefusedHandleStaysWithTheCaller) {
    ThreadSafeQueue_SPSC<std::unique_ptr<Tracked>> queue(1);
    EXPECT_TRUE(queue.TryEnqueue(MakeTracked(1)));
    auto second = MakeTracked(2);
    // std::move is only a cast; the handle changes hands when the queue really takes it. A refused
    // enqueue must leave it alone, or retry loops would lose the item.
    EXPECT_FALSE(queue.TryEnqueue(std::move(second)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, 2);
}

TEST(ThreadSafeQueueTest, DequeuedAndClearedSlotsNoLongerHoldTheirItems) {
    int destroyed = 0;
    ThreadSafeQueue_SPSC<std::unique_ptr<Tracked>> queue(3);
    for (int id = 1; id <= 3; ++id) ASSERT_TRUE(queue.TryEnqueue(MakeTracked(id, [&] { ++destroyed; })));

    std::unique_ptr<Tracked> out;
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out->id, 1);
    // Destroys item 1 through the caller's handle, its only owner once the dequeue has emptied the
    // slot.
    out.reset();
    EXPECT_EQ(destroyed, 1);  // the slot kept no second owner

    ASSERT_TRUE(queue.TryEnqueue(MakeTracked(4, [&] { ++destroyed; })));  // wraps to slot 0
    queue.Clear();
    // The count was 1 before the Clear and rises by the three items still queued, the last of
    // which sits in slot 0.
    EXPECT_EQ(destroyed, 4);  // items 2, 3 and 4, across the wrap
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.TryDequeue(out));

    // After a clear the ring starts afresh and keeps its full capacity.
    for (int id = 5; id <= 7; ++id) EXPECT_TRUE(queue.TryEnqueue(MakeTracked(id)));
    EXPECT_FALSE(queue.TryEnqueue(MakeTracked(8)));
    for (int id = 5; id <= 7; ++id) {
        ASSERT_TRUE(queue.TryDequeue(out));
        EXPECT_EQ(out->id, id);
    }
}

TEST(ThreadSafeQueueTest, EnqueueDuringClearIsAcceptedAndDropped) {
    // An item destroyed by Clear enqueues another: that enqueue meets the clear in progress.
    ThreadSafeQueue_SPSC<std::unique_ptr<Tracked>> queue(4);
    bool lateDestroyed = false;
    bool lateAccepted = false;
    bool lateGoneWhenEnqueueReturned = false;
    // The callback of item 1 runs while Clear destroys it, so item 2 is offered with the clear
    // flag held. The enqueue returns true yet destroys item 2 before returning, which
    // lateDestroyed records.
    ASSERT_TRUE(queue.TryEnqueue(MakeTracked(1, [&] {
        lateAccepted = queue.TryEnqueue(MakeTracked(2, [&] { lateDestroyed = true; }));
        lateGoneWhenEnqueueReturned = lateDestroyed;
    })));

    queue.Clear();
    EXPECT_TRUE(lateAccepted);
    EXPECT_TRUE(lateGoneWhenEnqueueReturned);
    EXPECT_EQ(queue.Count(), 0);
    std::unique_ptr<Tracked> out;
    EXPECT_FALSE(queue.TryDequeue(out));

    // The flag is free again: enqueues work as before.
    EXPECT_TRUE(queue.TryEnqueue(MakeTracked(3)));
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(out->id, 3);
}

TEST(ThreadSafeQueueTest, NegativeCapacityIsRejected) {
    try {
        // A capacity of -1 must throw, while 0 is allowed and gives a queue that refuses
        // everything.
        ThreadSafeQueue_SPSC<int*> queue(-1);
        FAIL() << "no exception";
    } catch (const Util::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "capacity");
        EXPECT_NE(std::string(e.what()).find("must be positive"), std::string::npos);
    }
}

TEST(ThreadSafeQueueDeathTest, DequeueOverlappingClearAsserts) {
#ifdef NDEBUG
    GTEST_SKIP() << "the consumer check exists in debug builds only";
#else
    // The threadsafe style starts the test binary anew for the child process, instead of running
    // the statement straight after a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadSafeQueue_SPSC<std::unique_ptr<Tracked>> queue(2);
            queue.TryEnqueue(MakeTracked(1, [&] {
                // Runs inside Clear, when it destroys item 1. The child must die with the quoted
                // text on its error output; surviving this dequeue fails the test.
                std::unique_ptr<Tracked> out;
                queue.TryDequeue(out);  // a dequeue while Clear is rewriting the ring
            }));
            queue.Clear();
        },
        "belong to the one consumer thread");
#endif
}
