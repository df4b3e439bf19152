/*
 * Checks that the process knows its main thread and that a call from another thread aborts with
 * the caller's name. Each failing call is made on a worker thread inside a death test, so the
 * abort ends a child process and not the test run. The same message is then expected from several
 * classes that carry the check in debug builds.
 */
#include "util/MainThread.h"

#include "battle/ports/ActorViews.h"
#include "battle/ports/LuaCommandSink.h"
#include "engine/EventDispatcher.h"
#include "engine/LocalDataManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Joins before returning, so the body may capture locals by reference and the caller can read what
// it wrote without a lock.
template <class Body>
void OnOtherThread(Body body) {
    std::thread worker(body);
    worker.join();
}

TEST(MainThreadTest, TheTestsThreadIsTheMainThread) {
    EXPECT_TRUE(Util::IsMainThread());
    EXPECT_EQ(Util::MainThreadId(), std::this_thread::get_id());
    // Starts as true so that a body that never ran would fail the test.
    bool workerIsMain = true;
    OnOtherThread([&] { workerIsMain = Util::IsMainThread(); });
    EXPECT_FALSE(workerIsMain);
    Util::AssertMainThread("MainThreadTest");  // returns on the main thread
}

TEST(MainThreadDeathTest, AssertOffTheMainThreadAbortsNamingTheCaller) {
    // The child starts a thread of its own. In this style GoogleTest runs the test binary afresh
    // for the child instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OnOtherThread([] { Util::AssertMainThread("Worker::Job"); }),
                 "Worker::Job called off the main thread");
}

// The classes that belong to the main thread check it in debug builds.
TEST(MainThreadDeathTest, MainThreadClassesAssertOffTheMainThread) {
#ifdef NDEBUG
    // Without the checks these calls would not abort, and each EXPECT_DEATH would fail.
    GTEST_SKIP() << "the main-thread checks exist in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(OnOtherThread([] { Engine::EventDispatcher().DispatchEvent(1); }),
                 "EventDispatcher called off the main thread");
    EXPECT_DEATH(OnOtherThread([] { Engine::LocalDataManager().GetLocalDataStr("key"); }),
                 "LocalDataManager::GetLocalDataStr called off the main thread");
    EXPECT_DEATH(OnOtherThread([] { Quor::LuaCommandSink::Call("CmdDisplayBossCd", {}); }),
                 "LuaCommandSink::Call called off the main thread");
    EXPECT_DEATH(OnOtherThread([] { Quor::FxManager::Instance(); }), "FxManager::Instance called off the main thread");
    // And nothing fires on the main thread.
    Engine::EventDispatcher().DispatchEvent(1);
    Quor::LuaCommandSink::Call("CmdDisplayBossCd", {});
#endif
}

}  // namespace
