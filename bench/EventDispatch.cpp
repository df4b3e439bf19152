// Dispatch cost of an event with four handlers, for each argument count, and the allocations a
// dispatch makes.
#include "engine/EventDispatcher.h"
#include "tests/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Gives each benchmark its own dispatcher and four handler objects, registers one method of each
// object under the same event id, and hands the dispatch call to a shared measuring routine. The
// handlers only add to a running sum, so the time is mostly that of the dispatch itself.
// Registration comes before the first allocation count, which keeps its cost out of the figures.
struct Handler {
    // 64 bits wide because it grows on every pass: On4 with 1, 2, 3, 4 adds 10 per dispatch, which
    // would overflow an int in a long run.
    std::int64_t sum = 0;
    void On0() { ++sum; }
    void On1(int a) { sum += a; }
    void On2(int a, float b) { sum += a + static_cast<std::int64_t>(b); }
    void On3(bool a, int b, float c) { sum += (a ? b : 0) + static_cast<std::int64_t>(c); }
    void On4(int a, int b, int c, int d) { sum += a + b + c + d; }
    // The sum keeps its full width; only the returned copy is narrowed to int.
    int OnFn1(int a) { return static_cast<int>(sum += a); }
};

constexpr int kEvent = 251;

// Runs `dispatch` in the timed loop and reports the allocations it made per dispatch.
template <class Dispatch>
void Measure(benchmark::State& state, Handler (&handlers)[4], Dispatch dispatch) {
    const std::uint64_t before = static_cast<std::uint64_t>(Testing::Allocations());
    for (auto _ : state) dispatch();
    const std::uint64_t allocations = static_cast<std::uint64_t>(Testing::Allocations()) - before;
    // Divided by the iteration count when reported: 1000 allocations over 500 dispatches show as
    // 2.
    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // The raw total exposes a single stray allocation that the average would round away.
    state.counters["allocs_total"] = static_cast<double>(allocations);
    std::int64_t sum = 0;
    for (const Handler& h : handlers) sum += h.sum;
    // Using the sums after the loop keeps the compiler from discarding the handlers' work.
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
    // The explicit argument list matches the one given to Act at registration.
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
    // The handlers return values here, so the result of the dispatch is consumed as well.
    Measure(state, h, [&] { benchmark::DoNotOptimize(events.DispatchEventFn<int, int>(kEvent, 1)); });
}
BENCHMARK(BM_DispatchFn1);

}  // namespace

BENCHMARK_MAIN();
