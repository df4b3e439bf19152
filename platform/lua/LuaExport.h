#pragma once
// Exporting C++ classes to Lua: modules (global tables) holding classes, each with static functions,
// read-only static properties and instance methods. Arguments are checked by type on every call; a
// mismatch or a C++ exception becomes a Lua error (never an exception crossing into Lua). Objects
// reach Lua as handles (slot index plus generation) checked on every call, so a handle whose object
// died fails with a Lua error instead of touching freed memory.
//
//   lua.ExportModule("Engine").Class<Engine::Utils>("Utils")
//       .Function("GetInt", [](const std::string& s) { return Engine::Utils::GetInt(s); });
//   Lua: Engine.Utils.GetInt("12")
#include "lua/LuaTable.h"
#include "lua/LuaValue.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace LuaBind {

struct StateCore;
class LuaFunction;

// One identity per exported C++ type.
using ClassId = const void*;
template <class T>
struct ClassTag {
    static inline const char id = 0;
};
template <class T>
ClassId ClassIdOf() {
    return &ClassTag<std::remove_cv_t<T>>::id;
}

// A result that becomes a new Lua table with these fields (nil values are left out).
struct Record {
    std::vector<std::pair<std::string, LuaValue>> fields;
};

// A wrong argument; its message is the whole Lua error text ("bad argument #1 to 'M.C.f' (...)").
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments and results of one call from Lua. Parameters are numbered from 0 and exclude the
// `self` of a method. The To* readers throw ArgumentError on a mismatch; the Is* queries only look.
class CallContext {
public:
    enum class Kind { None, Nil, Boolean, Integer, Float, String, Table, Handle, Other };

    Kind KindOf(int param) const;
    // The number of parameters given.
    int Count() const;
    bool IsIntegerIn(int param, std::int64_t lo, std::int64_t hi) const;
    bool IsStringList(int param) const;
    bool IsHandleOf(int param, ClassId cls) const;

    std::int64_t ToInteger(int param, std::int64_t lo, std::int64_t hi, const char* typeName) const;
    double ToNumber(int param) const;
    bool ToBoolean(int param) const;
    std::string ToString(int param) const;
    std::vector<std::string> ToStringList(int param) const;
    LuaTable ToTable(int param) const;
    LuaValue ToValue(int param) const;
    // The function given, held (it follows the state's generation); throws for another kind.
    LuaFunction ToFunction(int param) const;
    // The live object of the handle; null for nil when allowed. Throws for a dead handle.
    void* ToObject(int param, ClassId cls, bool nilAllowed) const;
    void* Self(ClassId cls) const;

    void PushNil();
    void PushBoolean(bool value);
    void PushInteger(std::int64_t value);
    void PushNumber(double value);
    void PushString(std::string_view value);
    void PushValue(const LuaValue& value);
    // A new table with the given fields (nil values are left out).
    void PushRecord(const std::vector<std::pair<std::string, LuaValue>>& fields);
    // A handle of the object (nil for null); the object's class must be exported in this state.
    void PushObject(void* object, ClassId cls);

    // Internal: built by the binding for each call.
    CallContext(void* L, StateCore* core, const std::string* name, int selfOffset)
        : L_(L), core_(core), name_(name), selfOffset_(selfOffset) {}

private:
    int IndexOf(int param) const { return param + 1 + selfOffset_; }
    [[noreturn]] void Fail(int param, std::string_view problem) const;
    std::string TypeNameAt(int index) const;

    void* L_;
    StateCore* core_;
    const std::string* name_;
    int selfOffset_;
};

// One typed form of an exported function: its parameter count, a type check used to choose among
// forms of the same name, and the call itself (returns the number of results pushed).
struct Overload {
    int arity = 0;
    std::function<bool(const CallContext&)> matches;
    std::function<int(CallContext&)> call;
};

namespace Detail {

enum class MemberKind { Function, Method, Property, FieldGet, FieldSet };

bool DeclareClass(const std::shared_ptr<StateCore>& core, std::string_view module, std::string_view name, ClassId cls);
void AddMember(const std::shared_ptr<StateCore>& core, ClassId cls, MemberKind kind, std::string_view name,
               Overload overload);
void SetLiveCheck(const std::shared_ptr<StateCore>& core, ClassId cls, std::function<bool(const void*)> check);

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Any other class type is an exported object.
template <class T>
constexpr bool kIsObject =
    std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, std::string_view> &&
    !std::is_same_v<T, LuaValue> && !std::is_same_v<T, LuaTable> && !IsOptional<T>::value && !IsVector<T>::value;

// Reads one parameter. Matches() is a cheap check used only to choose among overloads.
template <class T, class = void>
struct Arg;

template <class T>
struct Arg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    using Stored = T;
    static constexpr std::int64_t lo() { return static_cast<std::int64_t>(std::numeric_limits<T>::min()); }
    static constexpr std::int64_t hi() {
        // A uint64 is limited to the positive range of a Lua integer.
        if constexpr (sizeof(T) >= sizeof(std::int64_t) && std::is_unsigned_v<T>)
            return std::numeric_limits<std::int64_t>::max();
        else
            return static_cast<std::int64_t>(std::numeric_limits<T>::max());
    }
    static const char* name() { return sizeof(T) > 4 ? "int64" : (std::is_unsigned_v<T> ? "uint" : "int"); }
    static bool Matches(const CallContext& c, int p) { return c.IsIntegerIn(p, lo(), hi()); }
    static T Get(const CallContext& c, int p) { return static_cast<T>(c.ToInteger(p, lo(), hi(), name())); }
};

template <class T>
struct Arg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    using Stored = T;
    static bool Matches(const CallContext& c, int p) {
        const auto k = c.KindOf(p);
        return k == CallContext::Kind::Integer || k == CallContext::Kind::Float;
    }
    static T Get(const CallContext& c, int p) {
        const double value = c.ToNumber(p);
        // Beyond the type's range the number is an infinity, not an undefined conversion.
        if (value > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::infinity();
        if (value < static_cast<double>(std::numeric_limits<T>::lowest())) return -std::numeric_limits<T>::infinity();
        return static_cast<T>(value);
    }
};

template <>
struct Arg<bool> {
    using Stored = bool;
    static bool Matches(const CallContext& c, int p) { return c.KindOf(p) == CallContext::Kind::Boolean; }
    static bool Get(const CallContext& c, int p) { return c.ToBoolean(p); }
};

template <>
struct Arg<std::string> {
    using Stored = std::string;
    static bool Matches(const CallContext& c, int p) { return c.KindOf(p) == CallContext::Kind::String; }
    static std::string Get(const CallContext& c, int p) { return c.ToString(p); }
};

// Read into an owned copy: the Lua string is not kept past the call.
template <>
struct Arg<std::string_view> : Arg<std::string> {};

template <>
struct Arg<std::vector<std::string>> {
    using Stored = std::vector<std::string>;
    static bool Matches(const CallContext& c, int p) { return c.IsStringList(p); }
    static Stored Get(const CallContext& c, int p) { return c.ToStringList(p); }
};

template <>
struct Arg<LuaTable> {
    using Stored = LuaTable;
    static bool Matches(const CallContext& c, int p) { return c.KindOf(p) == CallContext::Kind::Table; }
    static LuaTable Get(const CallContext& c, int p) { return c.ToTable(p); }
};

template <>
struct Arg<LuaValue> {
    using Stored = LuaValue;
    static bool Matches(const CallContext&, int) { return true; }
    static LuaValue Get(const CallContext& c, int p) { return c.ToValue(p); }
};

// nil (or a missing argument) gives nothing.
template <class T>
struct Arg<std::optional<T>> {
    using Stored = std::optional<T>;
    static bool IsAbsent(const CallContext& c, int p) {
        const auto k = c.KindOf(p);
        return k == CallContext::Kind::Nil || k == CallContext::Kind::None;
    }
    static bool Matches(const CallContext& c, int p) { return IsAbsent(c, p) || Arg<T>::Matches(c, p); }
    static Stored Get(const CallContext& c, int p) {
        if (IsAbsent(c, p)) return std::nullopt;
        return Arg<T>::Get(c, p);
    }
};

// An exported object: a pointer parameter also takes nil, a reference parameter does not.
template <class T>
struct Arg<T*, std::enable_if_t<kIsObject<T>>> {
    using Stored = T*;
    static bool Matches(const CallContext& c, int p) {
        return c.KindOf(p) == CallContext::Kind::Nil || c.KindOf(p) == CallContext::Kind::None ||
               c.IsHandleOf(p, ClassIdOf<T>());
    }
    static T* Get(const CallContext& c, int p) { return static_cast<T*>(c.ToObject(p, ClassIdOf<T>(), true)); }
};

template <class T>
struct ObjectRef {
    using Stored = std::reference_wrapper<T>;
    static bool Matches(const CallContext& c, int p) { return c.IsHandleOf(p, ClassIdOf<std::remove_cv_t<T>>()); }
    static Stored Get(const CallContext& c, int p) {
        return std::ref(*static_cast<T*>(c.ToObject(p, ClassIdOf<std::remove_cv_t<T>>(), false)));
    }
};

template <class P>
using ArgOf = std::conditional_t<std::is_lvalue_reference_v<P> && kIsObject<Bare<P>>,
                                 ObjectRef<std::remove_reference_t<P>>, Arg<Bare<P>>>;

// Pushes a result; returns the number of values pushed.
template <class T, class = void>
struct Result;

template <class T>
struct Result<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static int Push(CallContext& c, T v) {
        c.PushInteger(static_cast<std::int64_t>(v));
        return 1;
    }
};
template <class T>
struct Result<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static int Push(CallContext& c, T v) {
        c.PushNumber(static_cast<double>(v));
        return 1;
    }
};
template <>
struct Result<bool> {
    static int Push(CallContext& c, bool v) {
        c.PushBoolean(v);
        return 1;
    }
};
template <>
struct Result<std::string> {
    static int Push(CallContext& c, const std::string& v) {
        c.PushString(v);
        return 1;
    }
};
template <>
struct Result<const char*> {
    static int Push(CallContext& c, const char* v) {
        if (v)
            c.PushString(v);
        else
            c.PushNil();
        return 1;
    }
};
template <>
struct Result<LuaValue> {
    static int Push(CallContext& c, const LuaValue& v) {
        c.PushValue(v);
        return 1;
    }
};
template <>
struct Result<Record> {
    static int Push(CallContext& c, const Record& v) {
        c.PushRecord(v.fields);
        return 1;
    }
};
template <class T>
struct Result<std::optional<T>> {
    static int Push(CallContext& c, const std::optional<T>& v) {
        if (!v) {
            c.PushNil();
            return 1;
        }
        return Result<T>::Push(c, *v);
    }
};
template <class T>
struct Result<T*, std::enable_if_t<kIsObject<std::remove_cv_t<T>>>> {
    static int Push(CallContext& c, T* v) {
        c.PushObject(const_cast<std::remove_cv_t<T>*>(v), ClassIdOf<std::remove_cv_t<T>>());
        return 1;
    }
};
// Several results, as Lua's multiple returns.
template <class... T>
struct Result<std::tuple<T...>> {
    static int Push(CallContext& c, const std::tuple<T...>& v) {
        return std::apply([&c](const auto&... item) { return (0 + ... + Result<Bare<decltype(item)>>::Push(c, item)); },
                          v);
    }
};

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using Type = std::tuple<Rest...>;
    using Head = First;
};

template <class R, class... A, class G, std::size_t... I>
int Invoke(G& call, CallContext& c, std::index_sequence<I...>) {
    // Braced initialisation reads the arguments left to right, so the first bad one is reported.
    std::tuple<typename ArgOf<A>::Stored...> args{ArgOf<A>::Get(c, static_cast<int>(I))...};
    if constexpr (std::is_void_v<R>) {
        std::apply(call, args);
        return 0;
    } else {
        return Result<Bare<R>>::Push(c, std::apply(call, args));
    }
}

template <class... A>
bool MatchAll(const CallContext& c) {
    return [&c]<std::size_t... I>(std::index_sequence<I...>) {
        return (true && ... && ArgOf<A>::Matches(c, static_cast<int>(I)));
    }
    (std::index_sequence_for<A...>{});
}

template <class F, class R, class... A>
Overload MakeOverload(F f, std::tuple<A...>*) {
    Overload o;
    o.arity = static_cast<int>(sizeof...(A));
    o.matches = &MatchAll<A...>;
    o.call = [f = std::move(f)](CallContext& c) mutable {
        return Invoke<R, A...>(f, c, std::index_sequence_for<A...>{});
    };
    return o;
}

template <class F>
Overload MakeStatic(F f) {
    using S = Signature<std::decay_t<F>>;
    return MakeOverload<std::decay_t<F>, typename S::Ret>(std::move(f), static_cast<typename S::Args*>(nullptr));
}

// A method: `self` is checked first, then the parameters after it.
template <class T, class F, class R, class... A>
Overload MakeMethodOverload(F f, std::tuple<A...>*) {
    Overload o;
    o.arity = static_cast<int>(sizeof...(A));
    o.matches = &MatchAll<A...>;
    o.call = [f = std::move(f)](CallContext& c) mutable {
        T& self = *static_cast<T*>(c.Self(ClassIdOf<T>()));
        auto bound = [&f, &self](auto&&... args) -> R {
            return std::invoke(f, self, std::forward<decltype(args)>(args)...);
        };
        return Invoke<R, A...>(bound, c, std::index_sequence_for<A...>{});
    };
    return o;
}

template <class T, class F>
Overload MakeMethod(F f) {
    using G = std::decay_t<F>;
    using S = Signature<G>;
    if constexpr (std::is_member_function_pointer_v<G>) {
        return MakeMethodOverload<T, G, typename S::Ret>(std::move(f), static_cast<typename S::Args*>(nullptr));
    } else {
        static_assert(std::is_same_v<typename DropFirst<typename S::Args>::Head, T&>,
                      "the first parameter of a method is the object, T&");
        return MakeMethodOverload<T, G, typename S::Ret>(
            std::move(f), static_cast<typename DropFirst<typename S::Args>::Type*>(nullptr));
    }
}

}  // namespace Detail

// Registers the members of one exported class. Registering a name again adds another form of it:
// a call takes the first form whose parameter types fit the arguments.
template <class T>
class ClassBuilder {
public:
    ClassBuilder(std::shared_ptr<StateCore> core, bool valid) : core_(std::move(core)), valid_(valid) {}

    // Module.Class.name(...)
    template <class F>
    ClassBuilder& Function(std::string_view name, F f) {
        if (valid_)
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::Function, name,
                              Detail::MakeStatic(std::move(f)));
        return *this;
    }
    // Module.Class.name(...) taking any arguments: `f(CallContext&)` reads them itself and returns how
    // many results it pushed.
    ClassBuilder& RawFunction(std::string_view name, std::function<int(CallContext&)> f) {
        if (valid_) {
            Overload o;
            o.arity = std::numeric_limits<int>::max();
            o.matches = [](const CallContext&) { return true; };
            o.call = std::move(f);
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::Function, name, std::move(o));
        }
        return *this;
    }
    // Module.Class.name, read through a getter taking no arguments; scripts cannot assign it.
    template <class F>
    ClassBuilder& Property(std::string_view name, F getter) {
        if (valid_)
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::Property, name,
                              Detail::MakeStatic(std::move(getter)));
        return *this;
    }
    // handle:name(...); F is a member function of T or a callable whose first parameter is T&.
    template <class F>
    ClassBuilder& Method(std::string_view name, F f) {
        if (valid_)
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::Method, name,
                              Detail::MakeMethod<T>(std::move(f)));
        return *this;
    }
    // handle.name, read through `get(T&)` and assigned through `set(T&, V)`: a field of the object that
    // scripts may read and write.
    template <class G, class S>
    ClassBuilder& Field(std::string_view name, G get, S set) {
        if (valid_) {
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::FieldGet, name,
                              Detail::MakeMethod<T>(std::move(get)));
            Detail::AddMember(core_, ClassIdOf<T>(), Detail::MemberKind::FieldSet, name,
                              Detail::MakeMethod<T>(std::move(set)));
        }
        return *this;
    }
    // Asked on every call through a handle whether its object still lives, for objects whose owner
    // does not call LuaState::ReleaseObject. It compares pointers only: the object may be gone.
    ClassBuilder& LiveCheck(std::function<bool(const T*)> check) {
        if (valid_)
            Detail::SetLiveCheck(core_, ClassIdOf<T>(), [check = std::move(check)](const void* object) {
                return check(static_cast<const T*>(object));
            });
        return *this;
    }

private:
    std::shared_ptr<StateCore> core_;
    bool valid_;
};

// A module: the global table of that name, holding exported classes.
class Module {
public:
    Module(std::shared_ptr<StateCore> core, std::string name) : core_(std::move(core)), name_(std::move(name)) {}

    // The class table Module.name; declaring it again adds to the same class.
    template <class T>
    ClassBuilder<T> Class(std::string_view name) {
        const bool valid = Detail::DeclareClass(core_, name_, name, ClassIdOf<T>());
        return ClassBuilder<T>(core_, valid);
    }

private:
    std::shared_ptr<StateCore> core_;
    std::string name_;
};

}  // namespace LuaBind
