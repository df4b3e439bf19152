// Command lines reaching the bridge from other threads while the main thread drains: from the real
// libHalvex.so's callback thread (HALVEX_CALLBACK_THREAD=1), and from several threads at once.
#include "battle/MainLogic.h"

#include "common/HalvexLib.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Host::LogType;

// Order is checked through the frame: a step other than one is logged as an error, so reaching 200
// without errors means that the frame lines came in sequence.
TEST(MainLogicConcurrencyTest, LinesFromTheLibrarysCallbackThreadKeepTheirOrder) {
    constexpr int kTicks = 200;
    // The process id keeps test runs side by side from overwriting each other's script.
    const auto script = std::filesystem::temp_directory_path() / ("quor-cbthread-" + std::to_string(getpid()) + ".txt");
    {
        // The inner block closes the stream, so the whole script is on disk before Init.
        std::ofstream out(script);
        for (int frame = 1; frame <= kTicks; ++frame)
            for (int i = 0; i < 5; ++i) out << frame << "\t44," << frame << ",0\n";
    }
    setenv("HALVEX_SCRIPT", script.c_str(), 1);
    setenv("HALVEX_CALLBACK_THREAD", "1", 1);
    MainLogic::SetEntries(std::nullopt);
    Engine::BattleEntity world(2);
    Testing::LogCapture log;
    ASSERT_TRUE(MainLogic::Init(1));
    // Starting at 0 makes frame 1 a step of one.
    world.SetCorrectFrameRate(0);
    MainLogic::BattleStart(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int tick = 1; tick <= kTicks; ++tick) {
        // The mask keeps the value within seven bits: tick 127 stays 127, 128 becomes 0 and 200
        // becomes 72.
        const auto frame = Testing::TickFrame(static_cast<std::uint8_t>(tick & 0x7F));
        MainLogic::OnRcvMsg(frame.data(), static_cast<std::uint32_t>(frame.size()));
        MainLogic::OnFrame();  // drains whatever the worker has delivered so far
    }
    // The worker may still be delivering after the last tick. The deadline turns a lost line into
    // a failed check instead of an endless wait.
    while (world.FrameRate() < kTicks && std::chrono::steady_clock::now() < deadline) {
        MainLogic::OnFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MainLogic::Dispose();
    unsetenv("HALVEX_CALLBACK_THREAD");
    unsetenv("HALVEX_SCRIPT");
    std::filesystem::remove(script);
    EXPECT_EQ(world.FrameRate(), kTicks);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Texts(LogType::Error).front();
    world.Dispose();
}

// A fake library whose lines come from threads of the test.
void FakeRelease() {}
void FakeNothing() {}
void FakeInitModule(ConfigJsonCallBack) {}
// Zero lets Init succeed, which the test asserts. The callback is not kept, as the threads call
// the bridge directly.
int32_t FakeBattleInit(int32_t, RecvMainLogicCallBack) { return 0; }
void FakeOnRcvMsg(int32_t, const uint8_t*, uint16_t) {}
void FakeSendCmd(const char*, uint32_t) {}
void FakeBattleStart(int32_t) {}
int FakeVersion() { return HALVEX_API_VERSION; }

TEST(MainLogicConcurrencyTest, ManyThreadsDeliverWhileTheMainThreadDrains) {
    MainLogic::SetEntries(MainLogicEntries{&FakeVersion, &FakeNothing, &FakeInitModule, &FakeBattleInit, &FakeOnRcvMsg,
                                           &FakeSendCmd, &FakeBattleStart, &FakeNothing, &FakeRelease});
    Engine::BattleEntity world(2);
    world.SetCorrectFrameRate(0);
    Testing::LogCapture log;
    ASSERT_TRUE(MainLogic::Init(1));
    constexpr int kFrames = 2000;
    // Set to the full count before a thread starts, so the drain loop cannot read zero too early.
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    // One thread sends the frames in order; the others flood harmless lines in between.
    threads.emplace_back([&] {
        // Only one thread sends frames; with two, their lines could interleave and give steps
        // other than one.
        for (int frame = 1; frame <= kFrames; ++frame) {
            const std::string line = "63," + std::to_string(frame) + ",0";
            // The text lives for one turn of the loop while the drain may come later, so the
            // bridge needs its own copy.
            MainLogic::OnRecvMainLogic(line.c_str(), static_cast<std::uint32_t>(line.size()));
        }
        running--;
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // 6 is the length of "65,0,0". The three threads send 9000 such lines.
            for (int i = 0; i < 3000; ++i) MainLogic::OnRecvMainLogic("65,0,0", 6);
            running--;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both conditions are needed: finished threads may leave lines waiting, and the last frame may
    // arrive while others still send.
    while ((running > 0 || world.FrameRate() < kFrames) && std::chrono::steady_clock::now() < deadline)
        MainLogic::OnFrame();
    // Joined before the checks, as the threads use locals of this test and destroying a joinable
    // thread ends the program.
    for (auto& t : threads) t.join();
    // Takes lines delivered between the loop's last drain and the end of the threads.
    MainLogic::OnFrame();
    MainLogic::Dispose();
    // Removes the fakes, which would otherwise stay in place for later tests.
    MainLogic::SetEntries(std::nullopt);
    EXPECT_EQ(world.FrameRate(), kFrames);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    world.Dispose();
}

}  // namespace
