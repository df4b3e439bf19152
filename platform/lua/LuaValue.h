#pragma once
// A value read from or handed to Lua: nil, boolean, integer, number, string, table or an integer list
// pushed as a new table (functions and other kinds are only named by their type).
#include "lua/LuaTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LuaBind {

class LuaValue {
public:
    enum class Type { Nil, Boolean, Integer, Number, String, Table, Function, Other };

    LuaValue() = default;
    LuaValue(bool b) : type_(Type::Boolean), boolean_(b) {}
    LuaValue(int i) : type_(Type::Integer), integer_(i) {}
    LuaValue(std::int64_t i) : type_(Type::Integer), integer_(i) {}
    LuaValue(double n) : type_(Type::Number), number_(n) {}
    LuaValue(std::string s) : type_(Type::String), string_(std::move(s)) {}
    LuaValue(const char* s) : type_(Type::String), string_(s) {}
    LuaValue(LuaTable t) : type_(Type::Table), table_(std::move(t)) {}
    // An integer list that a call pushes as a fresh table {v1, v2, ...}; its type is Table, its
    // AsTable a handle to nothing (the table exists only inside the call).
    static LuaValue IntArray(std::vector<std::int64_t> values) {
        LuaValue v;
        v.type_ = Type::Table;
        v.intArray_ = std::move(values);
        v.isIntArray_ = true;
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
    bool IsIntArray() const { return isIntArray_; }
    const std::vector<std::int64_t>& AsIntArray() const { return intArray_; }

    // The text Lua's tostring gives for strings and numbers ("3", "3.5", "3.0"); "" otherwise.
    std::string ToText() const;

private:
    Type type_ = Type::Nil;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double number_ = 0;
    std::string string_;
    LuaTable table_;
    std::vector<std::int64_t> intArray_;
    bool isIntArray_ = false;
};

}  // namespace LuaBind
