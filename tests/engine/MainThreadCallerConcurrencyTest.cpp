#include "engine/MainThreadCaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using Engine::MainThreadCaller;

namespace {

struct Item {
    int poster;
    int seq;
};

// Runs on the main thread only, so it needs no lock of its own; TSan checks the hand-over.
struct Recorder {
    std::thread::id mainThread = std::this_thread::get_id();
    MainThreadCaller* caller = nullptr;
    std::vector<std::vector<int>> seen;  // per poster, the sequence numbers in the order they ran
    std::vector<int> followUps;
    int offMainThread = 0;

    void Take(Item item) {
        if (std::this_thread::get_id() != mainThread) ++offMainThread;
        seen[static_cast<std::size_t>(item.poster)].push_back(item.seq);
        // Every hundredth task posts a follow-up from inside Tick while the posters keep posting.
        if (item.seq % 100 == 0) caller->Call(Act<int>(this, &Recorder::FollowUp), item.poster * 100000 + item.seq);
    }
    void FollowUp(int tag) {
        if (std::this_thread::get_id() != mainThread) ++offMainThread;
        followUps.push_back(tag);
    }
};

TEST(MainThreadCallerConcurrencyTest, PostersOnManyThreadsWhileTheMainThreadTicks) {
    constexpr int kPosters = 6;
    constexpr int kPerPoster = 3000;

    // Created here and first used by the posters all at once.
    MainThreadCaller caller;
    Recorder recorder;
    recorder.caller = &caller;
    recorder.seen.resize(kPosters);

    std::latch start(kPosters + 1);
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            start.arrive_and_wait();
            for (int s = 0; s < kPerPoster; ++s) caller.Call(Act<Item>(&recorder, &Recorder::Take), Item{p, s});
            finished.fetch_add(1);
        });
    }
    start.arrive_and_wait();
    while (finished.load() < kPosters) {
        caller.Tick();
        std::this_thread::yield();
    }
    for (auto& t : posters) t.join();
    caller.Tick();

    EXPECT_EQ(recorder.offMainThread, 0);
    std::vector<int> expected(kPerPoster);
    for (int s = 0; s < kPerPoster; ++s) expected[static_cast<std::size_t>(s)] = s;
    for (int p = 0; p < kPosters; ++p)
        EXPECT_EQ(recorder.seen[static_cast<std::size_t>(p)], expected) << "poster " << p;
    EXPECT_EQ(recorder.followUps.size(), static_cast<std::size_t>(kPosters * (kPerPoster / 100)));

    // Everything ran; a further Tick finds nothing.
    const auto followUps = recorder.followUps.size();
    caller.Tick();
    EXPECT_EQ(recorder.followUps.size(), followUps);
}

}  // namespace
