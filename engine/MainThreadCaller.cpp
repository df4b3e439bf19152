/*
 * Holds posted tasks in a queue under a mutex and runs them on the main thread. Post only appends;
 * Tick takes one task at a time and locks just for the removal.
 */
#include "engine/MainThreadCaller.h"

#include "engine/EngineLogger.h"
#include "util/Exceptions.h"
#include "util/MainThread.h"

#include <exception>

namespace Engine {

void MainThreadCaller::Post(std::unique_ptr<IInvokeable> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
}

void MainThreadCaller::Tick() {
    QUOR_ASSERT_MAIN_THREAD("MainThreadCaller::Tick");
    for (;;) {
        std::unique_ptr<IInvokeable> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            // Removed before it runs, so a failing task is not run again.
            tasks_.pop_front();
        }
        // Run outside the lock: a task may post, and other threads keep posting meanwhile.
        try {
            task->Invoke();
        } catch (const std::exception& e) {
            EngineLogger::LogErrorFormat("MainThread Call Exception:{0}", e.what());
        } catch (...) {
            EngineLogger::LogErrorFormat("MainThread Call Exception:{0}", "Unknown exception");
        }
    }
}

// Defined here so that the header's task template can throw without including the exceptions
// header.
void MainThreadCaller::ThrowMissingCallback() {
    throw Util::InvalidOperationException("Object reference not set to an instance of an object.");
}

}  // namespace Engine
