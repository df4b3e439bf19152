/*
 * Sorts schema type names into kinds by exact comparison and gives each kind the wire type its
 * values are tagged with, through one shared instance that holds no state.
 */
#include "net/codec/LobbyProtocolUtil.h"

namespace NetDriver {

const LobbyProtocolUtil& LobbyProtocolUtil::Instance() {
    static const LobbyProtocolUtil instance;
    return instance;
}

LobbyProtocolUtil::TypeKind LobbyProtocolUtil::KindOf(std::string_view type) const {
    if (type == "uInt32") return TypeKind::UInt32;
    if (type == "sInt32" || type == "int32") return TypeKind::SInt32;  // both names are zigzag-coded
    if (type == "float") return TypeKind::Float;
    if (type == "double") return TypeKind::Double;
    if (type == "string") return TypeKind::String;
    if (type == "uInt64") return TypeKind::UInt64;
    if (type == "sInt64") return TypeKind::SInt64;
    // Matching is case-sensitive, so "uint32" lands here too and is treated as the name of a
    // nested message.
    return TypeKind::Message;
}

int LobbyProtocolUtil::WireTypeOf(TypeKind kind) {
    switch (kind) {
        case TypeKind::UInt32:
        case TypeKind::SInt32:
        case TypeKind::UInt64:
        case TypeKind::SInt64: return 0;
        case TypeKind::Double: return 1;
        case TypeKind::Float: return 5;
        case TypeKind::String:
        case TypeKind::Message: return 2;
    }
    // Each enumerator returns above; this answers only for a value outside the enumeration.
    return 2;
}

int LobbyProtocolUtil::WireType(std::string_view type) const { return WireTypeOf(KindOf(type)); }

bool LobbyProtocolUtil::IsSimpleType(std::string_view type) const { return IsSimple(KindOf(type)); }

}  // namespace NetDriver
