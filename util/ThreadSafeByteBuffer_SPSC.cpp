/*
 * Moves length-prefixed records through a byte ring between one producer and one consumer.
 * TryEnqueue writes at the tail and then raises the count; TryDequeue copies from the head and
 * then lowers it, so the count publishes filled bytes one way and freed bytes the other. Clear
 * resets both indexes and the count while holding the flag that TryEnqueue also takes.
 */
#include "util/ThreadSafeByteBuffer_SPSC.h"

#include "engine/EngineLogger.h"
#include "util/Exceptions.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <thread>

namespace Util {

ThreadSafeByteBuffer_SPSC::ConsumerScope::ConsumerScope(ThreadSafeByteBuffer_SPSC& r) : ring(r) {
#ifndef NDEBUG
    // fetch_add returns the count before this call, so 0 means no other consumer call is in
    // progress.
    const int others = ring._consumerCalls.fetch_add(1, std::memory_order_acq_rel);
    assert(others == 0 && "ThreadSafeByteBuffer_SPSC: Clear and TryDequeue belong to the one consumer thread");
    (void)others;
#endif
}

ThreadSafeByteBuffer_SPSC::ConsumerScope::~ConsumerScope() {
#ifndef NDEBUG
    ring._consumerCalls.fetch_sub(1, std::memory_order_acq_rel);
#endif
}

ThreadSafeByteBuffer_SPSC::ThreadSafeByteBuffer_SPSC(int capacity) : _capacity(capacity) {
    if (capacity < 0) throw ArgumentOutOfRangeException("capacity", "must be positive");
    // Capacities 0 and 1 are accepted, but then TryEnqueue answers NeverFits for every record, so
    // the count stays 0 and no index is taken modulo 0.
    _buffer.resize(static_cast<std::size_t>(capacity));
}

ThreadSafeByteBuffer_SPSC::EnqueueResult ThreadSafeByteBuffer_SPSC::TryEnqueue(const void* buffer, int length) {
    // Told apart from Full so that a producer retrying on Full cannot wait forever for it.
    if (length < 0 || length > MaxRecordLength || length > _capacity - 2) return EnqueueResult::NeverFits;
    assert((buffer != nullptr || length == 0) && "ThreadSafeByteBuffer_SPSC::TryEnqueue: no payload");
    const int cost = length + 2;
    // The consumer side only lowers the count, so room seen here cannot shrink before the write.
    // With capacity 16 and 10 bytes used, a length of 4 fits exactly, while 5 costs 7 and is Full.
    if (_size.load(std::memory_order_acquire) + cost > _capacity) return EnqueueResult::Full;
    int expected = 0;
    // The strong form matters: a spurious failure would report a record as accepted and lose it
    // with no Clear running.
    if (!ClearFlag.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return EnqueueResult::Accepted;

    const int n = _capacity;
    unsigned char* bytes = _buffer.data();
    // Read only once the flag is held, since a Clear may just have set it to 0.
    int tail = _tail;
    // A length starting at the last byte has its high byte at byte 0.
    const auto len = static_cast<unsigned>(length);
    bytes[tail] = static_cast<unsigned char>(len & 0xFFu);
    bytes[(tail + 1) % n] = static_cast<unsigned char>(len >> 8);
    tail = (tail + 2) % n;

    // At most two copies, split at the end of the ring.
    const int first = std::min(length, n - tail);
    const auto* src = static_cast<const unsigned char*>(buffer);
    // With 16 bytes, tail 12 and length 6, four bytes go to 12..15 and two to 0..1, leaving the
    // tail at 2. An empty record skips both copies, so a null source is not used.
    if (first > 0) std::memcpy(bytes + tail, src, static_cast<std::size_t>(first));
    if (length > first) std::memcpy(bytes, src + first, static_cast<std::size_t>(length - first));
    _tail = (tail + length) % n;

    // Raised before the flag is released; otherwise a Clear could slip between and this would
    // count bytes it had already discarded.
    _size.fetch_add(cost, std::memory_order_release);
    ClearFlag.store(0, std::memory_order_release);
    return EnqueueResult::Accepted;
}

bool ThreadSafeByteBuffer_SPSC::TryDequeue(void* item, int size, int& length) {
    ConsumerScope scope(*this);
    // A null item or negative size leaves no room, so only an empty record can be returned and
    // longer ones are dropped.
    const int room = item == nullptr ? 0 : std::max(size, 0);
    const int n = _capacity;
    const unsigned char* bytes = _buffer.data();
    auto* dst = static_cast<unsigned char*>(item);
    while (_size.load(std::memory_order_acquire) != 0) {
        int head = _head;
        // Unsigned: lengths above 32767 are as valid as any other.
        const int recordLength = static_cast<int>(bytes[head] | (static_cast<unsigned>(bytes[(head + 1) % n]) << 8));
        head = (head + 2) % n;
        const bool fits = recordLength <= room;
        if (fits) {
            const int first = std::min(recordLength, n - head);
            if (first > 0) std::memcpy(dst, bytes + head, static_cast<std::size_t>(first));
            if (recordLength > first) std::memcpy(dst + first, bytes, static_cast<std::size_t>(recordLength - first));
        }
        _head = (head + recordLength) % n;
        // Comes after the copy, because the producer may overwrite these bytes as soon as the
        // count drops.
        _size.fetch_sub(recordLength + 2, std::memory_order_release);
        if (fits) {
            length = recordLength;
            return true;
        }
        // Copying it would write past the caller's memory; dropping it keeps the ring moving.
        Engine::EngineLogger::LogWarningFormat(
            "ThreadSafeByteBuffer_SPSC: dropped a record of {0} bytes, longer than the buffer of {1} bytes",
            recordLength, room);
    }
    length = 0;
    return false;
}

void ThreadSafeByteBuffer_SPSC::Clear() {
    ConsumerScope scope(*this);
    int expected = 0;
    while (!ClearFlag.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        // A failed exchange stores the value it saw in expected; left at 1, the next try would
        // match a flag the producer still holds.
        expected = 0;
        std::this_thread::yield();
    }
    std::fill(_buffer.begin(), _buffer.end(), static_cast<unsigned char>(0));
    _head = 0;
    _tail = 0;
    // Stored before the flag is released, so the next enqueue adds to 0 and not to the old count.
    _size.store(0, std::memory_order_release);
    ClearFlag.store(0, std::memory_order_release);
}

}  // namespace Util
