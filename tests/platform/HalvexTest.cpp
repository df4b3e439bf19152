// The battle entry points of the real libHalvex.so: lifecycle, script mode, delivery and re-entrance.
#include "common/HalvexLib.h"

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

using Testing::AllUsersFrame;
using Testing::TickFrame;

// The lines delivered by the library, and what a test wants done from inside the callback.
std::vector<std::string> g_lines;
// Thread of the latest delivery. It is a plain variable, so a test reads it after Release has
// joined the worker.
std::thread::id g_lineThread;
// Tells a waiting test how many lines are stored while a worker may still be appending to g_lines,
// which has no lock.
std::atomic<int> g_lineCount{0};
void (*g_onLine)(const std::string&) = nullptr;

// Stores the line by its length, runs the test's hook, then counts. The hook gets a reference into
// g_lines, which an append can invalidate, so the hooks below compare the line before they call
// back into the library.
void RecordLine(const char* line, uint32_t len) {
    g_lines.emplace_back(line, len);
    g_lineThread = std::this_thread::get_id();
    if (g_onLine) g_onLine(g_lines.back());
    // Counted last, with release order: a reader that loads n with acquire order sees n lines
    // already stored.
    g_lineCount.fetch_add(1, std::memory_order_release);
}

class HalvexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.Complete());
        g_lines.clear();
        g_lineCount = 0;
        g_onLine = nullptr;
        unsetenv("HALVEX_SCRIPT");
        unsetenv("HALVEX_CALLBACK_THREAD");
    }
    // Release comes first because it ends deliveries, so nothing reads g_onLine while it is reset.
    // The script outlives a battle and has to be dropped, or the next test would inherit it.
    void TearDown() override {
        lib.Release();
        lib.SetScript(nullptr, 0);
        g_onLine = nullptr;
    }

    void Send(const std::vector<std::uint8_t>& frame) {
        lib.OnRcvMsg(7, frame.data(), static_cast<uint16_t>(frame.size()));
    }
    void UseScript(const std::string& script) { lib.SetScript(script.data(), static_cast<uint32_t>(script.size())); }
    // Takes the three steps in the order the library needs and gives BattleInit's result, 0 for
    // success. The script or the environment must be set before this call.
    int Open() {
        lib.Create();
        lib.InitModule(nullptr);
        return lib.BattleInit(1, &RecordLine);
    }

    Testing::HalvexLib lib;
};

TEST_F(HalvexTest, WithoutScriptOrRulesBattleInitRefusesWithALogLine) {
    testing::internal::CaptureStderr();
    const int result = Open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(result, 0);
    EXPECT_NE(err.find("MainLogic_BattleInit refused"), std::string::npos) << err;
    // The refused battle takes frames and starts without a line and without a crash.
    Send(AllUsersFrame());
    lib.BattleStart(0);
    Send(TickFrame(1));
    EXPECT_TRUE(g_lines.empty());
}

// A row is a frame number, a tab and the line to deliver. Rows may stand in any order, but those
// of one frame keep theirs, so 24 precedes 23 in frame 2. Blank lines and a trailing carriage
// return are ignored.
TEST_F(HalvexTest, ScriptRowsComeAtTheirFramesAfterOne63PerTick) {
    UseScript("2\t24,2,0,1,500\n0\t21,0,0,1,1001\n\n1\t1,1,0,1,1001,3\r\n2\t23,2,1,1,90\n");
    ASSERT_EQ(Open(), 0);
    Send(TickFrame(1));  // ticks before the start are the server's, not the battle's
    EXPECT_TRUE(g_lines.empty());
    Send(AllUsersFrame());
    EXPECT_EQ(g_lines, (std::vector<std::string>{"21,0,0,1,1001"}));
    lib.BattleStart(0);
    // The battle numbers its own frames: ticks 2, 3 and 4 are its frames 1, 2 and 3. Frame 3 has
    // no row and still gives its 63.
    for (std::uint8_t t = 2; t <= 4; ++t) Send(TickFrame(t));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"21,0,0,1,1001", "63,1,0", "1,1,0,1,1001,3", "63,2,0", "24,2,0,1,500",
                                                 "23,2,1,1,90", "63,3,0"}));
}

// After the 66 in frame 1, ticks 2 and 3 bring nothing, not even a 63, and the row of frame 2
// stays undelivered.
TEST_F(HalvexTest, FrameZeroRowsComeAtTheStartWithoutAllUsersAndA66EndsTheBattle) {
    UseScript("0\t61,0,0,10\n1\t66,1,0\n2\t62,2,0,5\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    Send(TickFrame(1));
    Send(TickFrame(2));
    Send(TickFrame(3));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"61,0,0,10", "63,1,0", "66,1,0"}));
}

TEST_F(HalvexTest, MalformedScriptsAreRefused) {
    // One broken row each: no number, a space for the tab, a negative frame, no text, no frame, a
    // frame above the 32-bit limit of 4294967295, and a NUL. The last needs its explicit length of
    // 9, or the string would end at the NUL.
    const std::string scripts[] = {"x\t1,0,0\n",
                                   "1 1,0,0\n",
                                   "-1\t1,0,0\n",
                                   "1\t\n",
                                   "\t1,0,0\n",
                                   "99999999999\t1,0,0\n",
                                   std::string("1\t1,0\0,0\n", 9)};  // a NUL inside the line
    for (const std::string& script : scripts) {
        // There is no Release between passes, so each Create has to start over from a refused
        // battle.
        UseScript(script);
        testing::internal::CaptureStderr();
        EXPECT_NE(Open(), 0) << script;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("script row 1"), std::string::npos) << err;
    }
}

TEST_F(HalvexTest, ScriptFileFromTheEnvironment) {
    const auto path = std::filesystem::temp_directory_path() / ("halvex_script_" + std::to_string(getpid()) + ".txt");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // library opens it.
    std::ofstream(path) << "1\t61,1,0,7\n";
    setenv("HALVEX_SCRIPT", path.c_str(), 1);
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    Send(TickFrame(1));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"63,1,0", "61,1,0,7"}));
    lib.Release();
    setenv("HALVEX_SCRIPT", (path.string() + ".missing").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_NE(Open(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("HALVEX_SCRIPT"), std::string::npos);
    std::filesystem::remove(path);
}

TEST_F(HalvexTest, SecondCreateReleasesTheFirstBattleAndReleaseStopsCallbacks) {
    UseScript("1\t61,1,0,7\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    lib.Create();  // the first battle is gone: its ticks are no more
    Send(TickFrame(1));
    EXPECT_TRUE(g_lines.empty());
    lib.InitModule(nullptr);
    // Succeeds without a new SetScript, since the script survives the second Create.
    ASSERT_EQ(lib.BattleInit(1, &RecordLine), 0);
    lib.BattleStart(0);
    Send(TickFrame(1));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"63,1,0", "61,1,0,7"}));
    lib.Release();
    // After Release each entry point must be a quiet no-op; the count stays at the two lines of
    // the first tick.
    Send(TickFrame(2));
    lib.BattleStart(0);
    lib.SendCmd("1,0", 3);
    lib.OnDisconnect();
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST_F(HalvexTest, EntryPointsCalledFromInsideTheCallbackKeepLineOrder) {
    UseScript("1\t61,1,0,7\n1\t62,1,0,9\n2\t61,2,0,8\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    // A processor of the first line sends an operation and a tick arrives meanwhile: the nested tick's
    // lines come after every line already queued.
    static Testing::HalvexLib* nested = &lib;
    // The hook is a plain function pointer, so the lambda captures nothing and reaches the library
    // through the static pointer.
    g_onLine = [](const std::string& line) {
        if (line == "61,1,0,7") {
            nested->SendCmd("1,0", 3);
            auto tick = TickFrame(2);
            nested->OnRcvMsg(7, tick.data(), static_cast<uint16_t>(tick.size()));
        }
    };
    Send(TickFrame(1));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"63,1,0", "61,1,0,7", "62,1,0,9", "63,2,0", "61,2,0,8"}));
}

TEST_F(HalvexTest, ReleaseFromInsideTheCallbackDeliversNothingMore) {
    UseScript("1\t61,1,0,7\n1\t62,1,0,9\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    static Testing::HalvexLib* nested = &lib;
    // The rows 61 and 62 belong to the same tick as this 63 and must be dropped. TearDown then
    // calls Release a second time.
    g_onLine = [](const std::string& line) {
        if (line == "63,1,0") nested->Release();
    };
    Send(TickFrame(1));
    EXPECT_EQ(g_lines, (std::vector<std::string>{"63,1,0"}));
}

TEST_F(HalvexTest, CallbackThreadDeliversFromItsOwnThreadInOrder) {
    setenv("HALVEX_CALLBACK_THREAD", "1", 1);
    UseScript("1\t61,1,0,7\n2\t62,2,0,9\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    Send(TickFrame(1));
    Send(TickFrame(2));
    // Two ticks give four lines, a 63 and a row each. The deadline turns a lost line into a failed
    // comparison instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_lineCount.load(std::memory_order_acquire) < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lib.Release();  // joins the worker: g_lines is the main thread's again
    EXPECT_EQ(g_lines, (std::vector<std::string>{"63,1,0", "61,1,0,7", "63,2,0", "62,2,0,9"}));
    EXPECT_NE(g_lineThread, std::this_thread::get_id());
}

TEST_F(HalvexTest, MalformedFramesAreDroppedWithALogLine) {
    UseScript("1\t61,1,0,7\n");
    ASSERT_EQ(Open(), 0);
    lib.BattleStart(0);
    auto tick = TickFrame(1);
    testing::internal::CaptureStderr();
    lib.OnRcvMsg(7, tick.data(), static_cast<uint16_t>(tick.size() - 1));  // head says one byte more
    lib.OnRcvMsg(7, tick.data(), 3);
    lib.OnRcvMsg(7, nullptr, 6);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("malformed battle frame"), std::string::npos);
    EXPECT_TRUE(g_lines.empty());
    // The same tick sent whole still gives the 63 and the row of frame 1, so the dropped frames
    // did not use up the row.
    Send(tick);
    EXPECT_EQ(g_lines.size(), 2u);
}

}  // namespace
