#pragma once
// A value read from or handed to Lua: nil, boolean, integer, number, string or table (functions
// and other kinds are only named by their type). Handed to Lua only: integer arrays, lists of
// 3-vectors (tables {x=, y=, z=}), exported objects (as checked handles) and C++ callbacks.
#include "lua/LuaTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace LuaBind {

class LuaValue {
public:
    enum class Type {
        Nil,
        Boolean,
        Integer,
        Number,
        String,
        Table,
        Function,
        Other,
        IntArray,
        Vec3List,
        Object,
        Callback
    };
    using Vec3 = std::array<float, 3>;
    using Callback = std::function<void()>;

    LuaValue() = default;
    LuaValue(bool b) : type_(Type::Boolean), boolean_(b) {}
    LuaValue(int i) : type_(Type::Integer), integer_(i) {}
    LuaValue(std::int64_t i) : type_(Type::Integer), integer_(i) {}
    LuaValue(unsigned i) : type_(Type::Integer), integer_(i) {}
    LuaValue(float n) : type_(Type::Number), number_(n) {}
    LuaValue(double n) : type_(Type::Number), number_(n) {}
    LuaValue(std::string s) : type_(Type::String), string_(std::move(s)) {}
    LuaValue(const char* s) : type_(Type::String), string_(s) {}
    LuaValue(LuaTable t) : type_(Type::Table), table_(std::move(t)) {}
    LuaValue(std::vector<int> list)
        : type_(Type::IntArray), ints_(std::make_shared<std::vector<int>>(std::move(list))) {}
    LuaValue(std::vector<Vec3> list)
        : type_(Type::Vec3List), vectors_(std::make_shared<std::vector<Vec3>>(std::move(list))) {}
    // An enumeration value goes to Lua as its integer.
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    LuaValue(E e) : type_(Type::Integer), integer_(static_cast<std::int64_t>(e)) {}
    // An exported object; `cls` is LuaBind::ClassIdOf<T>() of its exported class. Null gives nil.
    static LuaValue OfObject(void* object, const void* cls) {
        LuaValue v;
        if (!object) return v;
        v.type_ = Type::Object;
        v.object_ = object;
        v.class_ = cls;
        return v;
    }
    // A function Lua may call with any arguments; it runs `callback` (an exception becomes a Lua error).
    static LuaValue OfCallback(Callback callback) {
        LuaValue v;
        if (!callback) return v;
        v.type_ = Type::Callback;
        v.callback_ = std::make_shared<Callback>(std::move(callback));
        return v;
    }
    static LuaValue OfType(Type type) {
        LuaValue v;
        v.type_ = type;
        return v;
    }

    Type type() const { return type_; }
    bool IsNil() const { return type_ == Type::Nil; }
    bool AsBoolean() const { return boolean_; }
    std::int64_t AsInteger() const { return integer_; }
    double AsNumber() const { return type_ == Type::Integer ? static_cast<double>(integer_) : number_; }
    const std::string& AsString() const { return string_; }
    const LuaTable& AsTable() const { return table_; }
    const std::vector<int>& AsIntArray() const { return ints_ ? *ints_ : kNoInts; }
    const std::vector<Vec3>& AsVec3List() const { return vectors_ ? *vectors_ : kNoVectors; }
    void* AsObject() const { return object_; }
    const void* ObjectClass() const { return class_; }
    const std::shared_ptr<Callback>& AsCallback() const { return callback_; }

    // The text Lua's tostring gives for strings and numbers ("3", "3.5", "3.0"); "" otherwise.
    std::string ToText() const;

private:
    Type type_ = Type::Nil;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double number_ = 0;
    std::string string_;
    LuaTable table_;
    std::shared_ptr<const std::vector<int>> ints_;
    std::shared_ptr<const std::vector<Vec3>> vectors_;
    void* object_ = nullptr;
    const void* class_ = nullptr;
    std::shared_ptr<Callback> callback_;
    static inline const std::vector<int> kNoInts;
    static inline const std::vector<Vec3> kNoVectors;
};

}  // namespace LuaBind
