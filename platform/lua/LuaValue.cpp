/*
 * Turns strings and numbers into text through one switch on the stored type.
 */
#include "lua/LuaValue.h"

#include <cmath>
#include <cstdio>

namespace LuaBind {

std::string LuaValue::ToText() const {
    switch (type_) {
        case Type::String: return string_;
        case Type::Integer: return std::to_string(integer_);
        case Type::Number: {
            // As Lua's "%.14g", with ".0" kept on whole floats.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.14g", number_);
            std::string text = buffer;
            // 3.0 prints as "3" and becomes "3.0", while 3.5, 1e+20, inf and nan stay as printed.
            if (std::isfinite(number_) && text.find_first_of(".eE") == std::string::npos) text += ".0";
            return text;
        }
        default: return std::string();
    }
}

}  // namespace LuaBind
