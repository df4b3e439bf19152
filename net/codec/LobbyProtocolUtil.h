#pragma once
// The lobby schema's type names: their wire types and which of them are simple (written packed
// in repeated fields). Made on first use; read-only afterwards, so any thread may use it.
#include <string_view>

namespace NetDriver {

class LobbyProtocolUtil {
public:
    // How a value of a type name is encoded; Message is any name that is not a built-in type.
    enum class TypeKind { UInt32, SInt32, Float, Double, String, UInt64, SInt64, Message };

    static const LobbyProtocolUtil& Instance();

    TypeKind KindOf(std::string_view type) const;
    // 0 for the varint types (the 64-bit ones included), 1 for "double", 5 for "float", else 2.
    int WireType(std::string_view type) const;
    static int WireTypeOf(TypeKind kind);
    // "uInt32", "sInt32", "int32", "uInt64", "sInt64", "float", "double".
    bool IsSimpleType(std::string_view type) const;
    static bool IsSimple(TypeKind kind) { return kind != TypeKind::String && kind != TypeKind::Message; }

private:
    LobbyProtocolUtil() = default;
};

}  // namespace NetDriver
