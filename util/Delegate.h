#pragma once
// A callback with identity: a function bound to a target object. Two delegates are equal when they
// call the same function on the same target, so a delegate built anew from the same object and
// method removes one registered earlier. Copying never allocates.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Util {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Result = R;
    static constexpr std::size_t kInlineSize = 16;  // a member-function pointer, or a small callable

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A method of `target`, const or not.
    template <class T>
    Delegate(T* target, R (T::*method)(A...)) : target_(target) {
        Store(method);
        invoke_ = &InvokeMember<T, R (T::*)(A...)>;
    }
    template <class T>
    Delegate(const T* target, R (T::*method)(A...) const) : target_(const_cast<T*>(target)) {
        Store(method);
        invoke_ = &InvokeMember<const T, R (T::*)(A...) const>;
    }
    // A free or static function; it has no target.
    Delegate(R (*fn)(A...)) {
        if (!fn) return;
        Store(fn);
        invoke_ = &InvokeFree;
    }
    // A small, trivially copyable callable whose identity is `owner` plus its own bytes (for
    // example a lambda capturing `this` alone, or a reference into a script state).
    template <class F>
    static Delegate Bind(const void* owner, F f) {
        static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= kInlineSize,
                      "Delegate::Bind takes a small trivially copyable callable");
        Delegate d;
        d.target_ = const_cast<void*>(owner);
        d.Store(f);
        d.invoke_ = &InvokeCallable<F>;
        return d;
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    const void* Target() const { return target_; }

    R operator()(A... args) const { return invoke_(*this, std::forward<A>(args)...); }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.invoke_ == b.invoke_ && a.target_ == b.target_ && std::memcmp(a.bytes_, b.bytes_, kInlineSize) == 0;
    }
    friend bool operator==(const Delegate& a, std::nullptr_t) { return !a; }

    std::size_t Hash() const {
        std::size_t h = std::hash<const void*>()(reinterpret_cast<const void*>(invoke_));
        h = h * 31 + std::hash<const void*>()(target_);
        for (std::size_t i = 0; i < kInlineSize; i += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, bytes_ + i, sizeof word);
            h = h * 31 + std::hash<std::uint64_t>()(word);
        }
        return h;
    }

private:
    using Invoker = R (*)(const Delegate&, A...);

    template <class V>
    void Store(const V& value) {
        static_assert(sizeof(V) <= kInlineSize);
        std::memcpy(bytes_, &value, sizeof(V));
    }
    template <class V>
    V Load() const {
        V value;
        std::memcpy(&value, bytes_, sizeof(V));
        return value;
    }

    template <class T, class M>
    static R InvokeMember(const Delegate& d, A... args) {
        return (static_cast<T*>(d.target_)->*d.Load<M>())(std::forward<A>(args)...);
    }
    static R InvokeFree(const Delegate& d, A... args) { return d.Load<R (*)(A...)>()(std::forward<A>(args)...); }
    template <class F>
    static R InvokeCallable(const Delegate& d, A... args) {
        alignas(F) unsigned char raw[sizeof(F)];
        std::memcpy(raw, d.bytes_, sizeof(F));
        return (*std::launder(reinterpret_cast<F*>(raw)))(std::forward<A>(args)...);
    }

    Invoker invoke_ = nullptr;
    void* target_ = nullptr;
    alignas(std::max_align_t) unsigned char bytes_[kInlineSize] = {};
};

// Members run in the order they were combined; for a result type the last member's result is
// returned. The list is immutable once built, so a member that combines or removes during an
// invocation changes only later invocations, and an invocation never allocates.
template <class Sig>
class MulticastDelegate;

template <class R, class... A>
class MulticastDelegate<R(A...)> {
public:
    using Member = Delegate<R(A...)>;

    MulticastDelegate() = default;
    MulticastDelegate(Member d) { Combine(std::move(d)); }

    void Combine(Member d) {
        if (!d) return;
        auto next = list_ ? std::make_shared<std::vector<Member>>(*list_) : std::make_shared<std::vector<Member>>();
        next->push_back(std::move(d));
        list_ = std::move(next);
    }
    // Removes the last-combined member equal to `d`; returns whether one was removed.
    bool Remove(const Member& d) {
        if (!d || !list_) return false;
        for (std::size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == d) {
                auto next = std::make_shared<std::vector<Member>>(*list_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                list_ = next->empty() ? nullptr : std::move(next);
                return true;
            }
        }
        return false;
    }
    void Clear() { list_.reset(); }

    bool empty() const { return !list_; }
    explicit operator bool() const { return !empty(); }
    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool Contains(const Member& d) const {
        if (!list_) return false;
        for (const Member& m : *list_)
            if (m == d) return true;
        return false;
    }

    R operator()(A... args) const {
        std::shared_ptr<const std::vector<Member>> snapshot = list_;
        if constexpr (std::is_void_v<R>) {
            if (!snapshot) return;
            for (const Member& m : *snapshot) m(args...);
        } else {
            R result{};
            if (!snapshot) return result;
            for (const Member& m : *snapshot) result = m(args...);
            return result;
        }
    }

private:
    std::shared_ptr<const std::vector<Member>> list_;
};

namespace detail {
template <class... T>
struct FnOf;
template <class R>
struct FnOf<R> {
    using type = Delegate<R()>;
};
template <class T1, class R>
struct FnOf<T1, R> {
    using type = Delegate<R(T1)>;
};
template <class T1, class T2, class R>
struct FnOf<T1, T2, R> {
    using type = Delegate<R(T1, T2)>;
};
template <class T1, class T2, class T3, class R>
struct FnOf<T1, T2, T3, R> {
    using type = Delegate<R(T1, T2, T3)>;
};
template <class T1, class T2, class T3, class T4, class R>
struct FnOf<T1, T2, T3, T4, R> {
    using type = Delegate<R(T1, T2, T3, T4)>;
};
}  // namespace detail

}  // namespace Util

// The program's handler families: Act<T1..T4> without result, Fn<T1..T4, R> with one (R last).
template <class... A>
using Act = Util::Delegate<void(A...)>;
template <class... T>
using Fn = typename Util::detail::FnOf<T...>::type;

template <class Sig>
struct std::hash<Util::Delegate<Sig>> {
    std::size_t operator()(const Util::Delegate<Sig>& d) const { return d.Hash(); }
};
