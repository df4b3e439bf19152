#pragma once
// A bounded lock-free ring handing items from one producer thread to one consumer thread.
// T is a pointer or a move-only handle (std::unique_ptr); "null" is T{}, and an emptied slot holds
// T{}, so the ring never keeps a dequeued or cleared item alive. It never grows, blocks or waits:
// a full ring refuses the item and the producer decides what to do.
//
// `_size` is the only state the two sides share: the producer writes the slot before raising it
// (release), the consumer empties the slot before lowering it (release), and each side reads it
// with acquire before touching a slot. `ClearFlag` keeps Clear and TryEnqueue apart.
#include "util/Exceptions.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Util {

template <class T>
class ThreadSafeQueue_SPSC {
public:
    explicit ThreadSafeQueue_SPSC(int capacity) : _capacity(capacity) {
        if (capacity < 0) throw ArgumentOutOfRangeException("capacity", "must be positive");
        _array.resize(static_cast<std::size_t>(capacity));
    }
    ThreadSafeQueue_SPSC(const ThreadSafeQueue_SPSC&) = delete;
    ThreadSafeQueue_SPSC& operator=(const ThreadSafeQueue_SPSC&) = delete;

    // A snapshot of the number of items; any thread.
    int Count() const { return _size.load(std::memory_order_acquire); }

    // Producer thread only. False when full: `item` is left as it was and stays the caller's.
    // Otherwise true and `item` is moved from. While a Clear runs the item counts as accepted and
    // at once cleared (for a handle, destroyed here), as if it had been queued just before the clear.
    bool TryEnqueue(T&& item) {
        if (_size.load(std::memory_order_acquire) >= _capacity) return false;
        int expected = 0;
        if (!ClearFlag.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            [[maybe_unused]] T dropped = std::move(item);  // destroyed here, as by the clear
            return true;
        }
        _array[static_cast<std::size_t>(_tail)] = std::move(item);
        if (++_tail == _capacity) _tail = 0;
        _size.fetch_add(1, std::memory_order_release);
        ClearFlag.store(0, std::memory_order_release);
        return true;
    }

    // For copyable items (plain pointers): enqueues a copy.
    bool TryEnqueue(const T& item) requires std::is_copy_constructible_v<T> {
        T copy = item;
        return TryEnqueue(std::move(copy));
    }

    // Consumer thread only. False and T{} when empty; otherwise true and the oldest item, whose
    // slot is emptied.
    bool TryDequeue(T& item) {
        ConsumerScope scope(*this);
        if (_size.load(std::memory_order_acquire) == 0) {
            item = T{};
            return false;
        }
        auto& slot = _array[static_cast<std::size_t>(_head)];
        item = std::move(slot);
        slot = T{};
        if (++_head == _capacity) _head = 0;
        _size.fetch_sub(1, std::memory_order_release);
        return true;
    }

    // Drops every item (destroying handles). Consumer thread only, or while the consumer is known
    // to be idle: it rewrites `_head` and `_size` without coordinating with TryDequeue (debug builds
    // assert that the two never overlap). Waits only for an enqueue already in progress.
    void Clear() {
        ConsumerScope scope(*this);
        int expected = 0;
        while (!ClearFlag.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = 0;
            std::this_thread::yield();
        }
        const int size = _size.load(std::memory_order_acquire);
        for (int i = 0; i < size; ++i) _array[static_cast<std::size_t>((_head + i) % _capacity)] = T{};
        _head = 0;
        _tail = 0;
        _size.store(0, std::memory_order_release);
        ClearFlag.store(0, std::memory_order_release);
    }

private:
    // Debug builds catch a Clear overlapping a TryDequeue (or two consumers at once).
    struct ConsumerScope {
#ifndef NDEBUG
        explicit ConsumerScope(ThreadSafeQueue_SPSC& q) : queue(q) {
            const int others = queue._consumerCalls.fetch_add(1, std::memory_order_acq_rel);
            assert(others == 0 && "ThreadSafeQueue_SPSC: Clear and TryDequeue belong to the one consumer thread");
            (void)others;
        }
        ~ConsumerScope() { queue._consumerCalls.fetch_sub(1, std::memory_order_acq_rel); }
        ThreadSafeQueue_SPSC& queue;
#else
        explicit ConsumerScope(ThreadSafeQueue_SPSC&) {}
#endif
    };

    const int _capacity;
    std::vector<T> _array;
    // Each side's index on a cache line of its own, apart from the shared count.
    alignas(64) int _head = 0;  // consumer's (and Clear's)
    alignas(64) int _tail = 0;  // producer's (and Clear's, under ClearFlag)
    alignas(64) std::atomic<int> _size{0};
    // Apart from `_size` too: only the producer (and Clear) touch it, twice per enqueue.
    alignas(64) std::atomic<int> ClearFlag{0};  // 0 free, 1 held by an enqueue or a clear
#ifndef NDEBUG
    std::atomic<int> _consumerCalls{0};
#endif
};

}  // namespace Util
