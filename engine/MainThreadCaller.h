#pragma once
// The hand-over of work from other threads to the main thread: any thread posts a callback with
// its argument, and the main thread's Tick runs every posted callback, in posting order.
// The constructor only initialises members, so a caller created ahead of time may be posted to
// from any thread from its first Call on.
#include "util/Delegate.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Engine {

class MainThreadCaller {
public:
    class IInvokeable {
    public:
        virtual ~IInvokeable() = default;
        virtual void Invoke() = 0;
    };

    // A callback with the argument to hand it. Equal when the callbacks are equal (same target
    // and function) and the parameters are equal.
    template <class T>
    class ActionTask final : public IInvokeable {
    public:
        ActionTask(Act<T> act, T arg) : action(std::move(act)), param(std::move(arg)) {}

        // A task without callback throws, so that Tick logs it as it logs any failing task.
        void Invoke() override {
            if (!action) ThrowMissingCallback();
            action(param);
        }

        bool Equals(const ActionTask& other) const { return action == other.action && param == other.param; }
        friend bool operator==(const ActionTask& a, const ActionTask& b) { return a.Equals(b); }

        // (callback hash * 397) ^ parameter hash; a missing callback or null parameter counts 0.
        std::size_t Hash() const {
            const std::size_t actionHash = action ? action.Hash() : 0;
            std::size_t paramHash = 0;
            if constexpr (requires(const T& p) { p == nullptr; }) {
                if (param != nullptr) paramHash = std::hash<T>()(param);
            } else {
                paramHash = std::hash<T>()(param);
            }
            return (actionHash * 397u) ^ paramHash;
        }

        Act<T> action;
        T param;
    };

    MainThreadCaller() = default;
    MainThreadCaller(const MainThreadCaller&) = delete;
    MainThreadCaller& operator=(const MainThreadCaller&) = delete;

    // From any thread: queues the callback with its argument and returns at once.
    template <class T>
    void Call(Act<T> callback, T param) {
        Post(std::make_unique<ActionTask<T>>(std::move(callback), std::move(param)));
    }

    // Main thread only: runs the queued tasks one by one until the queue is empty, tasks posted
    // meanwhile included. A failing task is logged and the next one runs.
    void Tick();

private:
    [[noreturn]] static void ThrowMissingCallback();
    void Post(std::unique_ptr<IInvokeable> task);

    std::mutex mutex_;
    std::deque<std::unique_ptr<IInvokeable>> tasks_;  // guarded by mutex_
};

}  // namespace Engine

template <class T>
struct std::hash<Engine::MainThreadCaller::ActionTask<T>> {
    std::size_t operator()(const Engine::MainThreadCaller::ActionTask<T>& task) const { return task.Hash(); }
};
