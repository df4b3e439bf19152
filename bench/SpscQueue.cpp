// Hand-over throughput between two threads: the lock-free queue against a mutex-guarded deque of the
// same capacity, and the byte ring with 64-byte records. The producer retries a full ring without
// sleeping and the consumer spins on an empty one, so the figures are the rings' own cost.
#include "util/ThreadSafeByteBuffer_SPSC.h"
#include "util/ThreadSafeQueue_SPSC.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kItems = 1000000;
constexpr int kQueueCapacity = 512;  // the receive queue's size in the program

struct Item {
    int value;
};

// The obvious locked alternative, bounded like the ring so both refuse when full.
class MutexDequeQueue {
public:
    explicit MutexDequeQueue(int capacity) : _capacity(static_cast<std::size_t>(capacity)) {}
    bool TryEnqueue(Item* item) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_items.size() >= _capacity) return false;
        _items.push_back(item);
        return true;
    }
    bool TryDequeue(Item*& item) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_items.empty()) return false;
        item = _items.front();
        _items.pop_front();
        return true;
    }

private:
    std::size_t _capacity;
    std::mutex _mutex;
    std::deque<Item*> _items;
};

template <class Queue>
void RunQueue(benchmark::State& state) {
    std::vector<Item> items(kItems);
    for (int i = 0; i < kItems; ++i) items[static_cast<std::size_t>(i)].value = i;
    std::int64_t checksum = 0;
    for (auto _ : state) {
        Queue queue(kQueueCapacity);
        std::thread producer([&] {
            for (auto& item : items)
                while (!queue.TryEnqueue(&item)) {
                }
        });
        Item* out = nullptr;
        for (int received = 0; received < kItems;)
            if (queue.TryDequeue(out)) {
                checksum += out->value;
                ++received;
            }
        producer.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SpscQueue(benchmark::State& state) { RunQueue<Util::ThreadSafeQueue_SPSC<Item*>>(state); }
void BM_MutexDeque(benchmark::State& state) { RunQueue<MutexDequeQueue>(state); }

void BM_ByteRing64(benchmark::State& state) {
    using Result = Util::ThreadSafeByteBuffer_SPSC::EnqueueResult;
    const int capacity = static_cast<int>(state.range(0));
    std::int64_t checksum = 0;
    for (auto _ : state) {
        Util::ThreadSafeByteBuffer_SPSC ring(capacity);
        std::thread producer([&] {
            unsigned char record[64];
            for (int i = 0; i < kItems; ++i) {
                std::memcpy(record, &i, sizeof i);
                while (ring.TryEnqueue(record, sizeof record) != Result::Accepted) {
                }
            }
        });
        unsigned char out[1024];
        int length = 0;
        for (int received = 0; received < kItems;)
            if (ring.TryDequeue(out, sizeof out, length)) {
                int i = 0;
                std::memcpy(&i, out, sizeof i);
                checksum += i + length;
                ++received;
            }
        producer.join();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * kItems * 64);
}

}  // namespace

BENCHMARK(BM_SpscQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutexDeque)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ByteRing64)->Arg(2048)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
