#include "engine/GameInstance.h"

#include "engine/MainThreadCaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_ran{0};
void Count(int) { g_ran.fetch_add(1); }

// Many threads reach for the call queue at once, before anyone else used it: they all get the
// one queue, and every call they post runs on the main thread's next drain.
TEST(GameInstanceConcurrencyTest, FirstUseOfTheCallQueueFromManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    std::atomic<bool> go{false};
    std::vector<Engine::MainThreadCaller*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[static_cast<std::size_t>(t)] = &Engine::GameInstance::MainCaller();
            for (int i = 0; i < kCalls; ++i) Engine::GameInstance::MainCaller().Call(Act<int>(&Count), i);
        });
    go.store(true);
    for (auto& th : threads) th.join();
    EXPECT_EQ(std::set<Engine::MainThreadCaller*>(seen.begin(), seen.end()).size(), 1u);
    ASSERT_TRUE(Engine::GameInstance::HasMainCaller());
    Engine::GameInstance::MainCaller().Tick();
    EXPECT_EQ(g_ran.load(), kThreads * kCalls);
}

}  // namespace
