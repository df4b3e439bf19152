// One producer thread and one consumer thread on the two rings, with and without Clear racing
// the enqueues. Loops give up after a generous deadline so that a lost item fails instead of hanging.
#include "util/ThreadSafeByteBuffer_SPSC.h"
#include "util/ThreadSafeQueue_SPSC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Util::ThreadSafeByteBuffer_SPSC;
using Util::ThreadSafeQueue_SPSC;
using Result = ThreadSafeByteBuffer_SPSC::EnqueueResult;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 200000;

// The 90 seconds start when the object is constructed, before the producer thread is started. The
// consumer loops test it; a producer is ended through its stop flag instead.
struct Deadline {
    Clock::time_point end = Clock::now() + std::chrono::seconds(90);
    bool Passed() const { return Clock::now() > end; }
};

// Record i of the plain stream: i % 60 bytes (0 to 59, the largest filling a 61-byte ring exactly).
int StreamLength(int i) { return i % 60; }
// The byte depends on both the record and the offset, modulo 256: StreamByte(2, 3) is 26 + 21 =
// 47. Neighbouring bytes differ by 7 and the same offset in the next record by 13, so a copy
// shifted by one byte or taken from the neighbouring record shows up in the comparison.
unsigned char StreamByte(int i, int j) { return static_cast<unsigned char>(i * 13 + j * 7); }

// A self-describing record for the clear races: 4 bytes of sequence number, then 0 to 49 bytes.
std::vector<unsigned char> TaggedRecord(std::uint32_t seq) {
    // The sequence number fixes the length as well as the content, so the consumer can rebuild the
    // whole record from its first 4 bytes. For seq 123 that is 4 + 23 = 27 bytes, and byte 4 holds
    // 127.
    std::vector<unsigned char> r(4 + seq % 50);
    std::memcpy(r.data(), &seq, 4);
    for (std::size_t j = 4; j < r.size(); ++j) r[j] = static_cast<unsigned char>(seq + j);
    return r;
}

// Counts the objects alive across both threads: the producer creates them and either thread may
// destroy them, so the counter is atomic. Relaxed order is enough because the total is read after
// join, which already orders the producer's updates before the read.
struct Counted {
    static inline std::atomic<int> live{0};
    int seq;
    explicit Counted(int s) : seq(s) { live.fetch_add(1, std::memory_order_relaxed); }
    ~Counted() { live.fetch_sub(1, std::memory_order_relaxed); }
};

}  // namespace

TEST(SpscConcurrencyTest, QueueMovesEveryItemInOrder) {
    std::vector<int> items(kItems);
    ThreadSafeQueue_SPSC<int*> queue(8);
    Deadline deadline;
    std::atomic<bool> stop{false};
    // The pointers go in by ascending address, so one address comparison checks identity and order
    // together. Both loops test stop, since the producer may be spinning on a full ring when the
    // consumer gives up.
    std::thread producer([&] {
        for (int i = 0; i < kItems && !stop.load(); ++i)
            while (!queue.TryEnqueue(&items[static_cast<std::size_t>(i)]) && !stop.load()) std::this_thread::yield();
    });

    int next = 0;
    int mismatches = 0;
    int* out = nullptr;
    while (next < kItems && !deadline.Passed()) {
        if (!queue.TryDequeue(out)) {
            std::this_thread::yield();
            continue;
        }
        if (out != &items[static_cast<std::size_t>(next)]) ++mismatches;
        ++next;
    }
    // Must come before join: if the consumer gave up at its deadline, the producer can still be
    // waiting for room that nobody makes any more, and join would not return.
    stop.store(true);
    producer.join();
    EXPECT_EQ(next, kItems);
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(queue.TryDequeue(out));
}

TEST(SpscConcurrencyTest, ByteRingMovesEveryRecordWhole) {
    ThreadSafeByteBuffer_SPSC ring(61);  // prime: records start at every position, lengths split everywhere
    Deadline deadline;
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        unsigned char record[64];
        for (int i = 0; i < kItems && !stop.load(); ++i) {
            const int length = StreamLength(i);
            for (int j = 0; j < length; ++j) record[j] = StreamByte(i, j);
            while (ring.TryEnqueue(record, length) == Result::Full && !stop.load()) std::this_thread::yield();
        }
    });

    int next = 0;
    int bad = 0;
    unsigned char out[64];
    int length = 0;
    while (next < kItems && !deadline.Passed()) {
        if (!ring.TryDequeue(out, sizeof out, length)) {
            std::this_thread::yield();
            continue;
        }
        // The length is checked first, and ok ends the byte loop at the first difference. There is
        // no resynchronising: next moves on even after a bad record, so one lost record also makes
        // the records behind it count as bad.
        bool ok = length == StreamLength(next);
        for (int j = 0; ok && j < length; ++j) ok = out[j] == StreamByte(next, j);
        if (!ok) ++bad;
        ++next;
    }
    stop.store(true);
    producer.join();
    EXPECT_EQ(next, kItems);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(ring.Size(), 0);
}

TEST(SpscConcurrencyTest, QueueClearOnTheConsumerRacingEnqueues) {
    ThreadSafeQueue_SPSC<std::unique_ptr<Counted>> queue(6);
    Deadline deadline;
    std::atomic<bool> producerDone{false};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // Numbering starts at 1 so that the consumer's initial last of 0 lies below each item.
        for (int i = 1; i <= kItems && !stop.load(); ++i) {
            auto item = std::make_unique<Counted>(i);
            // A refused item stays here and is offered again; an accepted one is the queue's.
            while (!queue.TryEnqueue(std::move(item)) && !stop.load()) std::this_thread::yield();
        }
        producerDone.store(true);
    });

    int last = 0;
    int outOfOrder = 0;
    int dequeued = 0;
    std::unique_ptr<Counted> out;
    for (int round = 0; !deadline.Passed(); ++round) {
        const bool done = producerDone.load();  // read first: empty after done means empty for good
        if (queue.TryDequeue(out)) {
            // Clear throws items away, so gaps in the numbers are expected; only a number that
            // repeats or goes back is an error. After 5, a 9 is fine, but a 5 or a 4 is not.
            if (out->seq <= last) ++outOfOrder;
            last = out->seq;
            ++dequeued;
            out.reset();
        } else if (done) {
            break;
        }
        // Clear has to run on the consuming thread, as TryDequeue does. It comes on rounds 0, 37,
        // 74 and so on, whether or not that round found an item.
        if (round % 37 == 0) queue.Clear();
    }
    stop.store(true);
    producer.join();
    // The producer has ended, so nothing can arrive behind this Clear. It frees whatever is still
    // queued when the loop ended at the deadline, before the live count is read.
    queue.Clear();
    EXPECT_TRUE(producerDone.load());
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_LE(dequeued, kItems);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(Counted::live.load(), 0);  // every item destroyed exactly once: dequeued, cleared or dropped
}

TEST(SpscConcurrencyTest, ByteRingClearOnTheConsumerRacingEnqueues) {
    ThreadSafeByteBuffer_SPSC ring(97);
    Deadline deadline;
    std::atomic<bool> producerDone{false};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (std::uint32_t seq = 1; seq <= kItems && !stop.load(); ++seq) {
            const auto record = TaggedRecord(seq);
            // Only Full is retried. The largest record is 53 bytes plus a 2-byte length field, so
            // its 55 bytes fit the 97-byte ring once there is room.
            while (ring.TryEnqueue(record.data(), static_cast<int>(record.size())) == Result::Full && !stop.load())
                std::this_thread::yield();
        }
        producerDone.store(true);
    });

    std::uint32_t last = 0;
    int bad = 0;
    int dequeued = 0;
    unsigned char out[128];
    int length = 0;
    for (int round = 0; !deadline.Passed(); ++round) {
        const bool done = producerDone.load();  // read first: empty after done means empty for good
        if (ring.TryDequeue(out, sizeof out, length)) {
            // A record too short to hold a sequence number leaves seq at 0, which the seq <= last
            // test then counts as bad.
            std::uint32_t seq = 0;
            if (length >= 4) std::memcpy(&seq, out, 4);
            const auto expected = TaggedRecord(seq);
            // The order of the tests matters: memcmp runs only once the length equals the expected
            // size, so it compares received bytes and not what an earlier record left in out.
            if (seq <= last || length != static_cast<int>(expected.size()) ||
                std::memcmp(out, expected.data(), expected.size()) != 0)
                ++bad;
            last = seq;
            ++dequeued;
        } else if (done) {
            break;
        }
        if (round % 41 == 0) ring.Clear();
    }
    stop.store(true);
    producer.join();
    EXPECT_TRUE(producerDone.load());
    EXPECT_EQ(bad, 0);
    EXPECT_LE(dequeued, kItems);
    EXPECT_EQ(ring.Size(), 0);
}
