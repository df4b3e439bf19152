/*
 * Checks the byte ring on a single thread, down to where each byte lies. A record is stored as a
 * 2-byte length, low byte first, followed by its payload, and both parts may wrap past the end of
 * the ring. Tests place records with AdvanceTo, pass them through Enqueue and Dequeue, and use the
 * test peer to read the raw bytes or hold the clear flag. LogCapture collects the warnings written
 * when a record is longer than the caller's buffer.
 */
#include "common/LogCapture.h"
#include "util/Exceptions.h"
#include "util/ThreadSafeByteBuffer_SPSC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Util {

// Reaches the ring's bytes and its clear flag, to check the layout and to stand in for a running Clear.
struct ThreadSafeByteBufferTestPeer {
    // Returns a reference to the live storage, so a test that keeps it sees later enqueues and
    // clears without asking again.
    static const std::vector<unsigned char>& Bytes(const ThreadSafeByteBuffer_SPSC& ring) { return ring._buffer; }
    // Moves the flag from 0 to 1 and returns false if it was already taken. While it is held,
    // enqueues behave as if a Clear were running, so pair it with ReleaseClearFlag.
    static bool TakeClearFlag(ThreadSafeByteBuffer_SPSC& ring) {
        int expected = 0;
        return ring.ClearFlag.compare_exchange_strong(expected, 1);
    }
    static void ReleaseClearFlag(ThreadSafeByteBuffer_SPSC& ring) { ring.ClearFlag.store(0); }
};

}  // namespace Util

namespace {

using Util::ThreadSafeByteBuffer_SPSC;
using Util::ThreadSafeByteBufferTestPeer;
using Result = ThreadSafeByteBuffer_SPSC::EnqueueResult;

// Deterministic payload whose bytes depend on seed and position, modulo 256. Pattern(10, 1) starts
// 32, 39, 46, so records with different seeds can be told apart after a round trip.
std::vector<unsigned char> Pattern(int length, int seed) {
    std::vector<unsigned char> v(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed * 31 + i * 7 + 1);
    return v;
}

Result Enqueue(ThreadSafeByteBuffer_SPSC& ring, const std::vector<unsigned char>& payload) {
    return ring.TryEnqueue(payload.data(), static_cast<int>(payload.size()));
}

// Dequeues into a buffer of `size` bytes; the record's payload, or nothing when the ring was empty.
std::vector<unsigned char> Dequeue(ThreadSafeByteBuffer_SPSC& ring, int size, bool& got) {
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    // Starts at -1 so that the check for 0 below proves that a failed dequeue wrote the length
    // itself.
    int length = -1;
    got = ring.TryDequeue(out.data(), size, length);
    out.resize(static_cast<std::size_t>(got ? length : 0));
    if (!got) {
        EXPECT_EQ(length, 0);
    }
    return out;
}

// Moves `_tail` (and `_head`) to `position` of an empty ring through records of filler.
void AdvanceTo(ThreadSafeByteBuffer_SPSC& ring, int position) {
    // Expects an empty ring that still starts at byte 0. Each filler is dequeued at once, so both
    // positions move together. Position 2047 in a 2048-byte ring takes two records: 2046 would
    // leave an unreachable 1, so the first shrinks to 2045 and the second costs 2. Position 1
    // cannot be reached and fails the assertion. A failed ASSERT here returns from this helper
    // only, not from the calling test.
    std::vector<unsigned char> sink(static_cast<std::size_t>(ring.Capacity()));
    int length = 0;
    while (position > 0) {
        int record = std::min(position, ring.Capacity() - 2);
        if (position - record == 1) --record;  // a record costs at least 2 bytes
        ASSERT_GE(record, 2);
        const auto filler = Pattern(record - 2, 99);
        ASSERT_EQ(Enqueue(ring, filler), Result::Accepted);
        ASSERT_TRUE(ring.TryDequeue(sink.data(), ring.Capacity(), length));
        position -= record;
    }
    ASSERT_EQ(ring.Size(), 0);
}

}  // namespace

TEST(ThreadSafeByteBufferTest, ExactFillRefusalAndRoomAgain) {
    ThreadSafeByteBuffer_SPSC ring(2048);
    EXPECT_EQ(ring.Capacity(), 2048);
    const auto big = Pattern(2046, 1);
    EXPECT_EQ(Enqueue(ring, big), Result::Accepted);
    EXPECT_EQ(ring.Size(), 2048);
    EXPECT_EQ(Enqueue(ring, {}), Result::Full);  // even an empty record costs 2 bytes

    bool got = false;
    EXPECT_EQ(Dequeue(ring, 2048, got), big);
    EXPECT_TRUE(got);
    EXPECT_EQ(ring.Size(), 0);
    EXPECT_EQ(Enqueue(ring, Pattern(2046, 2)), Result::Accepted);  // starts at byte 0 again, fills exactly
    EXPECT_EQ(ring.Size(), 2048);
}

TEST(ThreadSafeByteBufferTest, RecordsThatCanNeverFitAreToldApartFromFull) {
    ThreadSafeByteBuffer_SPSC ring(2048);
    const auto tooLong = Pattern(2047, 1);
    // 2047 bytes plus the 2-byte length need 2049, one more than the ring has even when empty.
    EXPECT_EQ(Enqueue(ring, tooLong), Result::NeverFits);
    EXPECT_EQ(ring.TryEnqueue(tooLong.data(), -1), Result::NeverFits);
    EXPECT_EQ(ring.Size(), 0);
    EXPECT_EQ(ThreadSafeByteBufferTestPeer::Bytes(ring), std::vector<unsigned char>(2048, 0));  // nothing written

    ASSERT_EQ(Enqueue(ring, Pattern(2000, 2)), Result::Accepted);
    // The first record took 2002 bytes and left 46, while this one needs 102. The result is Full
    // and not NeverFits because 102 is within the capacity.
    EXPECT_EQ(Enqueue(ring, Pattern(100, 3)), Result::Full);  // fits once the consumer catches up
    EXPECT_EQ(Enqueue(ring, tooLong), Result::NeverFits);

    // The length field caps records even in a ring with room for more.
    ThreadSafeByteBuffer_SPSC huge(70000);
    const auto over = Pattern(ThreadSafeByteBuffer_SPSC::MaxRecordLength + 1, 4);
    EXPECT_EQ(Enqueue(huge, over), Result::NeverFits);
    EXPECT_EQ(huge.Size(), 0);

    // One byte cannot hold the 2-byte length field, so even an empty record is impossible.
    ThreadSafeByteBuffer_SPSC tiny(1);
    EXPECT_EQ(Enqueue(tiny, {}), Result::NeverFits);
}

TEST(ThreadSafeByteBufferTest, LengthsAboveInt16RoundTrip) {
    ThreadSafeByteBuffer_SPSC ring(70000);
    // Read back as a signed 16-bit value, 40000 would become -25536, so this length shows that the
    // field is treated as unsigned.
    const auto a = Pattern(40000, 1);                                       // above 32767
    const auto b = Pattern(ThreadSafeByteBuffer_SPSC::MaxRecordLength, 2);  // the largest there is
    ASSERT_EQ(Enqueue(ring, a), Result::Accepted);
    bool got = false;
    EXPECT_EQ(Dequeue(ring, 70000, got), a);
    ASSERT_EQ(Enqueue(ring, b), Result::Accepted);  // wraps past the end of the ring
    // 65535 payload bytes plus the length field. The record starts at 40002, behind the first one,
    // and ends at 105539 - 70000 = 35539 after the wrap.
    EXPECT_EQ(ring.Size(), 65537);
    EXPECT_EQ(Dequeue(ring, 70000, got), b);
    EXPECT_EQ(ring.Size(), 0);
}

TEST(ThreadSafeByteBufferTest, LengthFieldSplitAtTheLastByte) {
    ThreadSafeByteBuffer_SPSC ring(2048);
    // Puts the next record's length field on the last byte and the first byte of the ring, so the
    // payload starts at byte 1.
    AdvanceTo(ring, 2047);
    const auto payload = Pattern(0x0123, 5);
    ASSERT_EQ(Enqueue(ring, payload), Result::Accepted);
    const auto& bytes = ThreadSafeByteBufferTestPeer::Bytes(ring);
    EXPECT_EQ(bytes[2047], 0x23);  // low byte last
    EXPECT_EQ(bytes[0], 0x01);     // high byte first
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 1, bytes.begin() + 1 + 0x123), payload);
    EXPECT_EQ(ring.Size(), 0x123 + 2);
    bool got = false;
    EXPECT_EQ(Dequeue(ring, 2048, got), payload);
}

TEST(ThreadSafeByteBufferTest, LengthFieldEndingTheRingPutsThePayloadAtZero) {
    ThreadSafeByteBuffer_SPSC ring(2048);
    AdvanceTo(ring, 2046);
    const auto payload = Pattern(10, 6);
    ASSERT_EQ(Enqueue(ring, payload), Result::Accepted);
    const auto& bytes = ThreadSafeByteBufferTestPeer::Bytes(ring);
    EXPECT_EQ(bytes[2046], 10);
    EXPECT_EQ(bytes[2047], 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10), payload);
    bool got = false;
    EXPECT_EQ(Dequeue(ring, 2048, got), payload);
}

TEST(ThreadSafeByteBufferTest, PayloadCrossingTheEndComesOutWhole) {
    ThreadSafeByteBuffer_SPSC ring(2048);
    // The length field takes bytes 2000 and 2001. The payload gets the 46 bytes from 2002 to 2047
    // and continues with its other 254 at bytes 0 to 253.
    AdvanceTo(ring, 2000);
    const auto payload = Pattern(300, 7);
    ASSERT_EQ(Enqueue(ring, payload), Result::Accepted);
    const auto& bytes = ThreadSafeByteBufferTestPeer::Bytes(ring);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 2002, bytes.end()),
              std::vector<unsigned char>(payload.begin(), payload.begin() + 46));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 254),
              std::vector<unsigned char>(payload.begin() + 46, payload.end()));
    // The next record follows byte for byte, and a ring at an odd position still fills exactly.
    const auto rest = Pattern(2048 - 302 - 2, 8);
    EXPECT_EQ(Enqueue(ring, rest), Result::Accepted);
    EXPECT_EQ(ring.Size(), 2048);
    // The second record has 2048 - 302 - 2 = 1744 payload bytes, which is 0x6D0, so its low length
    // byte, 0xD0, lies directly behind the first payload.
    EXPECT_EQ(bytes[254], static_cast<unsigned char>(rest.size() & 0xFF));
    bool got = false;
    EXPECT_EQ(Dequeue(ring, 2048, got), payload);
    EXPECT_EQ(Dequeue(ring, 2048, got), rest);
}

TEST(ThreadSafeByteBufferTest, ZeroLengthRecordAndEmptyRing) {
    ThreadSafeByteBuffer_SPSC ring(16);
    // Starts as true so that the false below must come from the call.
    bool got = true;
    EXPECT_TRUE(Dequeue(ring, 16, got).empty());
    EXPECT_FALSE(got);

    // With length 0 there is no payload to copy, so a null pointer is accepted on both sides. The
    // record still exists: it takes 2 bytes, and its dequeue returns true, unlike one on an empty
    // ring.
    EXPECT_EQ(ring.TryEnqueue(nullptr, 0), Result::Accepted);
    EXPECT_EQ(ring.Size(), 2);
    int length = -1;
    EXPECT_TRUE(ring.TryDequeue(nullptr, 0, length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ring.Size(), 0);
    EXPECT_FALSE(ring.TryDequeue(nullptr, 0, length));
    EXPECT_EQ(length, 0);
}

TEST(ThreadSafeByteBufferTest, RecordLongerThanTheCallersBufferIsDroppedWithAWarning) {
    Testing::LogCapture log;
    ThreadSafeByteBuffer_SPSC ring(2048);
    const auto a = Pattern(1500, 1);
    const auto b = Pattern(40, 2);
    const auto c = Pattern(1100, 3);
    ASSERT_EQ(Enqueue(ring, a), Result::Accepted);
    ASSERT_EQ(Enqueue(ring, b), Result::Accepted);
    // The first two records take 1502 + 42 = 1544 bytes and leave 504, too few for the 1102 of
    // this one.
    ASSERT_EQ(Enqueue(ring, c), Result::Full);

    // The buffer is exactly 1024 bytes with a guard behind it that must stay untouched.
    std::vector<unsigned char> out(1024 + 64, 0xEE);
    int length = -1;
    // One call skips the 1500-byte record, which exceeds 1024, and goes on to deliver the 40-byte
    // one behind it. Both leave the ring, hence the size of 0 below.
    ASSERT_TRUE(ring.TryDequeue(out.data(), 1024, length));
    EXPECT_EQ(length, 40);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 40), b);
    EXPECT_EQ(std::vector<unsigned char>(out.begin() + 1024, out.end()), std::vector<unsigned char>(64, 0xEE));
    EXPECT_EQ(ring.Size(), 0);
    const auto warnings = log.Texts(Host::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("1500"), std::string::npos);
    EXPECT_NE(warnings[0].find("1024"), std::string::npos);

    // Only oversized records left: each is dropped with its own warning and the call reports empty.
    ASSERT_EQ(Enqueue(ring, c), Result::Accepted);
    // The 1102 bytes in use leave 946, so this record's 1027 do not fit but the next one's 802 do.
    ASSERT_EQ(Enqueue(ring, Pattern(1025, 4)), Result::Full);
    ASSERT_TRUE(ring.TryEnqueue(c.data(), 800) == Result::Accepted);
    // Forgets the earlier warning so that the count of 2 covers the next call alone.
    log.Clear();
    EXPECT_FALSE(ring.TryDequeue(out.data(), 700, length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(log.Count(Host::LogType::Warning), 2);
    EXPECT_TRUE(log.Has(Host::LogType::Warning, "1100"));
    EXPECT_TRUE(log.Has(Host::LogType::Warning, "800"));
    EXPECT_EQ(ring.Size(), 0);
    EXPECT_EQ(std::vector<unsigned char>(out.begin() + 1024, out.end()), std::vector<unsigned char>(64, 0xEE));
}

TEST(ThreadSafeByteBufferTest, ClearZeroesEveryByteAndRestartsAtZero) {
    ThreadSafeByteBuffer_SPSC ring(64);
    // From byte 30 the two 22-byte records cover 30 to 51, then 52 to 63 and 0 to 9. Clear
    // therefore meets live data on both sides of the wrap as well as old filler.
    AdvanceTo(ring, 30);
    ASSERT_EQ(Enqueue(ring, Pattern(20, 1)), Result::Accepted);
    ASSERT_EQ(Enqueue(ring, Pattern(20, 2)), Result::Accepted);
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0);
    const auto& bytes = ThreadSafeByteBufferTestPeer::Bytes(ring);
    EXPECT_EQ(bytes, std::vector<unsigned char>(64, 0));
    bool got = true;
    EXPECT_TRUE(Dequeue(ring, 64, got).empty());
    EXPECT_FALSE(got);

    const auto next = Pattern(5, 3);
    ASSERT_EQ(Enqueue(ring, next), Result::Accepted);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 2, bytes.begin() + 7), next);
    // The 5-byte record took 7 bytes, so a payload of 55 plus its length field uses the remaining
    // 57.
    EXPECT_EQ(Enqueue(ring, Pattern(64 - 7 - 2, 4)), Result::Accepted);  // the whole capacity is back
    EXPECT_EQ(ring.Size(), 64);
}

TEST(ThreadSafeByteBufferTest, EnqueueWhileAClearHoldsTheFlagIsAcceptedAndWritesNothing) {
    ThreadSafeByteBuffer_SPSC ring(32);
    ASSERT_TRUE(ThreadSafeByteBufferTestPeer::TakeClearFlag(ring));
    // Accepted means here that the record was taken and dropped, as if the clear had wiped it, so
    // the producer does not retry. The size and the raw bytes show that the ring was not touched.
    EXPECT_EQ(Enqueue(ring, Pattern(10, 1)), Result::Accepted);
    EXPECT_EQ(ring.Size(), 0);
    EXPECT_EQ(ThreadSafeByteBufferTestPeer::Bytes(ring), std::vector<unsigned char>(32, 0));
    EXPECT_EQ(Enqueue(ring, Pattern(40, 1)), Result::NeverFits);  // still told apart
    // Must be released before the next enqueue, which would otherwise be dropped as well and leave
    // nothing to dequeue.
    ThreadSafeByteBufferTestPeer::ReleaseClearFlag(ring);

    const auto payload = Pattern(10, 2);
    ASSERT_EQ(Enqueue(ring, payload), Result::Accepted);
    bool got = false;
    EXPECT_EQ(Dequeue(ring, 32, got), payload);
}

TEST(ThreadSafeByteBufferTest, NegativeCapacityIsRejected) {
    try {
        ThreadSafeByteBuffer_SPSC ring(-5);
        // FAIL returns from the test when construction succeeds; the handler then checks the
        // parameter name and message of the exception.
        FAIL() << "no exception";
    } catch (const Util::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "capacity");
        EXPECT_NE(std::string(e.what()).find("must be positive"), std::string::npos);
    }
}
