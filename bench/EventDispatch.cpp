// Dispatch cost of an event with four handlers, for each argument count, and the allocations a
// dispatch makes (counted by replacing the global allocation functions in this program).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/EventDispatcher.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* CountedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

struct Handler {
    std::int64_t sum = 0;
    void On0() { ++sum; }
    void On1(int a) { sum += a; }
    void On2(int a, float b) { sum += a + static_cast<std::int64_t>(b); }
    void On3(bool a, int b, float c) { sum += (a ? b : 0) + static_cast<std::int64_t>(c); }
    void On4(int a, int b, int c, int d) { sum += a + b + c + d; }
    int OnFn1(int a) { return static_cast<int>(sum += a); }
};

constexpr int kEvent = 251;

// Runs `dispatch` in the timed loop and reports the allocations it made per dispatch.
template <class Dispatch>
void Measure(benchmark::State& state, Handler (&handlers)[4], Dispatch dispatch) {
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) dispatch();
    const std::uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["allocs_total"] = static_cast<double>(allocations);
    std::int64_t sum = 0;
    for (const Handler& h : handlers) sum += h.sum;
    benchmark::DoNotOptimize(sum);
}

void BM_Dispatch0(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.Regist(kEvent, Act<>(&x, &Handler::On0));
    Measure(state, h, [&] { events.DispatchEvent(kEvent); });
}
BENCHMARK(BM_Dispatch0);

void BM_Dispatch1(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.Regist(kEvent, Act<int>(&x, &Handler::On1));
    Measure(state, h, [&] { events.DispatchEvent<int>(kEvent, 1); });
}
BENCHMARK(BM_Dispatch1);

void BM_Dispatch2(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.Regist(kEvent, Act<int, float>(&x, &Handler::On2));
    Measure(state, h, [&] { events.DispatchEvent<int, float>(kEvent, 1, 2.0f); });
}
BENCHMARK(BM_Dispatch2);

void BM_Dispatch3(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.Regist(kEvent, Act<bool, int, float>(&x, &Handler::On3));
    Measure(state, h, [&] { events.DispatchEvent<bool, int, float>(kEvent, true, 1, 2.0f); });
}
BENCHMARK(BM_Dispatch3);

void BM_Dispatch4(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.Regist(kEvent, Act<int, int, int, int>(&x, &Handler::On4));
    Measure(state, h, [&] { events.DispatchEvent<int, int, int, int>(kEvent, 1, 2, 3, 4); });
}
BENCHMARK(BM_Dispatch4);

void BM_DispatchFn1(benchmark::State& state) {
    Engine::EventDispatcher events;
    Handler h[4];
    for (Handler& x : h) events.RegistFn<int, int>(kEvent, Fn<int, int>(&x, &Handler::OnFn1));
    Measure(state, h, [&] { benchmark::DoNotOptimize(events.DispatchEventFn<int, int>(kEvent, 1)); });
}
BENCHMARK(BM_DispatchFn1);

}  // namespace

BENCHMARK_MAIN();
