#pragma once
// The event bus between subsystems: handlers register under an integer id (EventDefine) and any
// code raises the id with zero to four arguments; the handlers run in registration order.
// Main thread only.
//
// An id's entry holds handlers of one type. The dispatch form's template arguments name that type
// exactly: DispatchEvent<int>(id, camp) reaches Act<int> handlers and nothing else. A dispatch
// runs a copy of the entry's list (copying shares it, nothing is allocated), so a handler that
// registers, unregisters or clears during a dispatch changes only later dispatches.
//
// Failures: the one-argument form lets every failure (an invalid cast, a handler's throw) reach
// its caller; every other form, the Fn forms included, logs the failure's message and its stack
// trace at ERROR and returns as if the dispatch had finished. A failing handler ends the dispatch.
#include "util/Delegate.h"
#include "util/MainThread.h"

#include <exception>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace Engine {

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The dispatcher the whole program uses, created on first use.
    static EventDispatcher& Global();

    // A null handler is ignored. Under an id that holds handlers of another type these throw
    // Util::ArgumentException and leave the entry as it was; an id whose handlers were all
    // removed takes a handler of any type.
    void Regist(int id, Act<> handler) { Add(id, std::move(handler)); }
    template <class T1>
    void Regist(int id, Act<T1> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2>
    void Regist(int id, Act<T1, T2> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2, class T3>
    void Regist(int id, Act<T1, T2, T3> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2, class T3, class T4>
    void Regist(int id, Act<T1, T2, T3, T4> handler) {
        Add(id, std::move(handler));
    }

    template <class R>
    void RegistFn(int id, Fn<R> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class R>
    void RegistFn(int id, Fn<T1, R> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2, class R>
    void RegistFn(int id, Fn<T1, T2, R> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2, class T3, class R>
    void RegistFn(int id, Fn<T1, T2, T3, R> handler) {
        Add(id, std::move(handler));
    }
    template <class T1, class T2, class T3, class T4, class R>
    void RegistFn(int id, Fn<T1, T2, T3, T4, R> handler) {
        Add(id, std::move(handler));
    }

    // Removes the last-registered handler equal to `handler` (same target and function); the
    // entry stays, without handlers, when the last one goes. Type rules as for registration.
    void UnRegist(int id, const Act<>& handler) { Remove(id, handler); }
    template <class T1>
    void UnRegist(int id, const Act<T1>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2>
    void UnRegist(int id, const Act<T1, T2>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2, class T3>
    void UnRegist(int id, const Act<T1, T2, T3>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2, class T3, class T4>
    void UnRegist(int id, const Act<T1, T2, T3, T4>& handler) {
        Remove(id, handler);
    }

    template <class R>
    void UnRegistFn(int id, const Fn<R>& handler) {
        Remove(id, handler);
    }
    template <class T1, class R>
    void UnRegistFn(int id, const Fn<T1, R>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2, class R>
    void UnRegistFn(int id, const Fn<T1, T2, R>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2, class T3, class R>
    void UnRegistFn(int id, const Fn<T1, T2, T3, R>& handler) {
        Remove(id, handler);
    }
    template <class T1, class T2, class T3, class T4, class R>
    void UnRegistFn(int id, const Fn<T1, T2, T3, T4, R>& handler) {
        Remove(id, handler);
    }

    // Failures logged.
    void DispatchEvent(int id);
    // Failures reach the caller: Util::InvalidCastException when the id holds handlers of
    // another type than Act<T1>, or whatever a handler throws.
    template <class T1>
    void DispatchEvent(int id, T1 a1) {
        Invoke<void(T1)>(id, std::move(a1));
    }
    // Failures logged.
    template <class T1, class T2>
    void DispatchEvent(int id, T1 a1, T2 a2) {
        InvokeLogged<void(T1, T2)>(id, std::move(a1), std::move(a2));
    }
    template <class T1, class T2, class T3>
    void DispatchEvent(int id, T1 a1, T2 a2, T3 a3) {
        InvokeLogged<void(T1, T2, T3)>(id, std::move(a1), std::move(a2), std::move(a3));
    }
    template <class T1, class T2, class T3, class T4>
    void DispatchEvent(int id, T1 a1, T2 a2, T3 a3, T4 a4) {
        InvokeLogged<void(T1, T2, T3, T4)>(id, std::move(a1), std::move(a2), std::move(a3), std::move(a4));
    }

    // The last handler's result; R() with no handler or after a logged failure.
    template <class R>
    R DispatchEventFn(int id) {
        return InvokeLogged<R()>(id);
    }
    template <class T1, class R>
    R DispatchEventFn(int id, T1 a1) {
        return InvokeLogged<R(T1)>(id, std::move(a1));
    }
    template <class T1, class T2, class R>
    R DispatchEventFn(int id, T1 a1, T2 a2) {
        return InvokeLogged<R(T1, T2)>(id, std::move(a1), std::move(a2));
    }
    template <class T1, class T2, class T3, class R>
    R DispatchEventFn(int id, T1 a1, T2 a2, T3 a3) {
        return InvokeLogged<R(T1, T2, T3)>(id, std::move(a1), std::move(a2), std::move(a3));
    }
    template <class T1, class T2, class T3, class T4, class R>
    R DispatchEventFn(int id, T1 a1, T2 a2, T3 a3, T4 a4) {
        return InvokeLogged<R(T1, T2, T3, T4)>(id, std::move(a1), std::move(a2), std::move(a3), std::move(a4));
    }

    // Removes every entry.
    void ClearEventListener();

private:
    struct HandlerList {
        virtual ~HandlerList() = default;
    };
    template <class Sig>
    struct TypedList final : HandlerList {
        Util::MulticastDelegate<Sig> members;
    };
    // `list` is null exactly when the entry holds no handler; `type` names the handlers' type then.
    struct Entry {
        const std::type_info* type = nullptr;
        std::unique_ptr<HandlerList> list;
    };

    template <class Sig>
    void Add(int id, Util::Delegate<Sig> handler) {
        QUOR_ASSERT_MAIN_THREAD("EventDispatcher");
        if (!handler) return;
        const std::type_info& type = typeid(Util::Delegate<Sig>);
        Entry& entry = listeners_[id];
        if (!entry.list) {
            auto list = std::make_unique<TypedList<Sig>>();
            list->members.Combine(std::move(handler));
            entry.list = std::move(list);
            entry.type = &type;
            return;
        }
        if (*entry.type != type) ThrowTypeMismatch(id, *entry.type, type);
        static_cast<TypedList<Sig>&>(*entry.list).members.Combine(std::move(handler));
    }

    template <class Sig>
    void Remove(int id, const Util::Delegate<Sig>& handler) {
        if (!handler) return;
        const auto it = listeners_.find(id);
        if (it == listeners_.end() || !it->second.list) return;
        Entry& entry = it->second;
        const std::type_info& type = typeid(Util::Delegate<Sig>);
        if (*entry.type != type) ThrowTypeMismatch(id, *entry.type, type);
        auto& members = static_cast<TypedList<Sig>&>(*entry.list).members;
        members.Remove(handler);
        if (members.empty()) {
            // A dispatch in progress runs its own copy of the list, so dropping it here is safe.
            entry.list.reset();
            entry.type = nullptr;
        }
    }

    template <class Sig, class... Args>
    typename Util::Delegate<Sig>::Result Invoke(int id, Args&&... args) {
        using R = typename Util::Delegate<Sig>::Result;
        const Entry* entry = Find(id);
        if (!entry || !entry->list) return R();
        const std::type_info& type = typeid(Util::Delegate<Sig>);
        if (*entry->type != type) ThrowInvalidCast(*entry->type, type);
        const Util::MulticastDelegate<Sig> members = static_cast<const TypedList<Sig>&>(*entry->list).members;
        return members(std::forward<Args>(args)...);
    }

    template <class Sig, class... Args>
    typename Util::Delegate<Sig>::Result InvokeLogged(int id, Args&&... args) {
        try {
            return Invoke<Sig>(id, std::forward<Args>(args)...);
        } catch (const std::exception& e) {
            LogFailure(e);
        } catch (...) {
            LogUnknownFailure();
        }
        return typename Util::Delegate<Sig>::Result();
    }

    const Entry* Find(int id) const;
    [[noreturn]] static void ThrowTypeMismatch(int id, const std::type_info& held, const std::type_info& given);
    [[noreturn]] static void ThrowInvalidCast(const std::type_info& held, const std::type_info& wanted);
    static void LogFailure(const std::exception& e);
    static void LogUnknownFailure();

    std::unordered_map<int, Entry> listeners_;
};

}  // namespace Engine
