#pragma once
// A bounded lock-free ring of variable-length byte records, from one producer thread to one
// consumer thread. Each record is a 2-byte little-endian payload length followed by the payload,
// packed byte for byte and wrapping from the last byte to byte 0 (a length that starts at the last
// byte has its high byte at byte 0); a record costs its length + 2 bytes of Size(). It never grows,
// blocks or waits: a full ring refuses the record and the producer decides what to do.
//
// `_size` is the only state the two sides share: the producer writes the bytes before adding to it
// (release), the consumer copies them out before subtracting (release), and each side reads it
// with acquire before touching the bytes. `ClearFlag` keeps Clear and TryEnqueue apart.
#include <atomic>
#include <vector>

namespace Util {

class ThreadSafeByteBuffer_SPSC {
public:
    enum class EnqueueResult {
        Accepted,   // written (or swallowed by a Clear running at the same time)
        Full,       // no room now; may fit once the consumer has caught up
        NeverFits,  // negative, longer than Capacity() - 2 or than MaxRecordLength: retrying is pointless
    };

    // The most the 2-byte length field can carry.
    static constexpr int MaxRecordLength = 0xFFFF;

    // Throws Util::ArgumentOutOfRangeException("capacity", ...) for a negative capacity.
    explicit ThreadSafeByteBuffer_SPSC(int capacity);
    ThreadSafeByteBuffer_SPSC(const ThreadSafeByteBuffer_SPSC&) = delete;
    ThreadSafeByteBuffer_SPSC& operator=(const ThreadSafeByteBuffer_SPSC&) = delete;

    // Bytes in use, length fields included (a snapshot); any thread.
    int Size() const { return _size.load(std::memory_order_acquire); }
    int Capacity() const { return _capacity; }

    // Producer thread only. Copies `length` bytes from `buffer` as one record. A record that is
    // Full or NeverFits writes nothing. While a Clear runs the record counts as accepted and at
    // once cleared: Accepted, nothing written.
    EnqueueResult TryEnqueue(const void* buffer, int length);

    // Consumer thread only. Copies the oldest record's payload to `item`, which holds `size` bytes,
    // and its length to `length`; false with `length` 0 when empty. A record longer than `size` is
    // never copied: it is dropped with a warning and the next record is tried in its place.
    bool TryDequeue(void* item, int size, int& length);

    // Zeroes every byte and empties the ring. Consumer thread only, or while the consumer is known
    // to be idle: it rewrites `_head` and `_size` without coordinating with TryDequeue (debug builds
    // assert that the two never overlap). Waits only for an enqueue already in progress.
    void Clear();

private:
    friend struct ThreadSafeByteBufferTestPeer;  // tests: raw bytes, holding ClearFlag

    // Debug builds catch a Clear overlapping a TryDequeue (or two consumers at once).
    struct ConsumerScope {
        explicit ConsumerScope(ThreadSafeByteBuffer_SPSC& ring);
        ~ConsumerScope();
        ThreadSafeByteBuffer_SPSC& ring;
    };

    const int _capacity;
    std::vector<unsigned char> _buffer;
    // Each side's index on a cache line of its own, apart from the shared count.
    alignas(64) int _head = 0;  // consumer's (and Clear's)
    alignas(64) int _tail = 0;  // producer's (and Clear's, under ClearFlag)
    alignas(64) std::atomic<int> _size{0};
    // Apart from `_size` too: only the producer (and Clear) touch it, twice per enqueue.
    alignas(64) std::atomic<int> ClearFlag{0};  // 0 free, 1 held by an enqueue or a clear
    std::atomic<int> _consumerCalls{0};         // debug builds only
};

}  // namespace Util
