/*
 * Writes a JSON object in the compact form of its route's schema, appending to a caller's byte
 * vector. A first pass, Check, looks for missing required fields without writing; then Writer goes
 * through the message's own keys, emitting a tag and a value for each one the schema lists and
 * recursing into nested messages. All levels append to the same vector, so a failure may leave
 * partial output behind, and the public encode cuts the vector back to its starting size.
 */
#include "net/codec/MsgEncoder.h"

#include "net/codec/Encoder.h"
#include "util/StringFormat.h"

#include <cstdint>

namespace NetDriver {

namespace {

using Kind = LobbyProtocolUtil::TypeKind;
using Field = ProtoSchema::Field;
using Message = ProtoSchema::Message;
using Option = ProtoSchema::Option;

// Shares the caller's vector through a reference and appends only, apart from the length prefix
// patched in for nested messages. It never undoes a partial write itself.
struct Writer {
    std::vector<std::uint8_t>& out;
    std::string error;

    bool Fail(std::string message) {
        // Keeps the first reason; outer levels only pass false on.
        if (error.empty()) error = std::move(message);
        return false;
    }

    // Seven bits per byte, lowest first, with the top bit set on all but the last: 300 becomes AC
    // 02. The cast drops the bits above the low eight.
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }

    // The shift binds tighter than the or, so tag 2 with wire type 2 gives 0x12.
    void Tag(const Field& field) { Varint(field.tag << 3 | static_cast<std::uint32_t>(field.wireType)); }

    // The common values (an integer in range, a float number) read from the value as it is stored;
    // everything else goes through the general conversions.
    bool FastValue(const Field& field, const JsonObject& value) {
        using Type = JsonObject::value_t;
        // False means "not handled here", not an error, so each path that returns false must leave
        // the output untouched; otherwise the general conversion would append a second value.
        switch (field.kind) {
            case Kind::UInt32:
                if (value.type() == Type::number_unsigned) {
                    const auto v = *value.get_ptr<const JsonObject::number_unsigned_t*>();
                    if (v > UINT32_MAX) return false;
                    Varint(v);
                    return true;
                }
                if (value.type() == Type::number_integer) {
                    const auto v = *value.get_ptr<const JsonObject::number_integer_t*>();
                    if (v < 0 || v > static_cast<std::int64_t>(UINT32_MAX)) return false;
                    Varint(static_cast<std::uint64_t>(v));
                    return true;
                }
                return false;
            case Kind::SInt32: {
                std::int64_t v;
                if (value.type() == Type::number_integer) {
                    v = *value.get_ptr<const JsonObject::number_integer_t*>();
                } else if (value.type() == Type::number_unsigned) {
                    const auto u = *value.get_ptr<const JsonObject::number_unsigned_t*>();
                    if (u > INT32_MAX) return false;
                    v = static_cast<std::int64_t>(u);
                } else {
                    return false;
                }
                // The range has to be checked before the cast below, which would silently drop the
                // upper bits.
                if (v < INT32_MIN || v > INT32_MAX) return false;
                const auto u = static_cast<std::uint32_t>(v);
                // Zigzag keeps small negative numbers short: -1 becomes 1, 1 becomes 2 and -2
                // becomes 3. The shift is done unsigned so that a negative value does not shift a
                // sign bit.
                Varint((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
                return true;
            }
            case Kind::Float:
                if (value.type() == Type::number_float) {
                    Encoder::encodeFloat(Encoder::NearestFloat(*value.get_ptr<const JsonObject::number_float_t*>()),
                                         out);
                    return true;
                }
                return false;
            default: return false;
        }
    }

    // Writes one value without its tag, which the caller has already written. A value that cannot
    // be converted to the field's kind fails the whole encode.
    bool Value(const Field& field, const JsonObject& value, int depth) {
        if (FastValue(field, value)) return true;
        switch (field.kind) {
            case Kind::UInt32:
                return Encoder::encodeUInt32(value, out) || Fail(Util::Format("{0}: not a uInt32", field.name));
            case Kind::SInt32:
                return Encoder::encodeSInt32(value, out) || Fail(Util::Format("{0}: not a sInt32", field.name));
            case Kind::UInt64: {
                const auto v = Encoder::ToUInt64(value);
                if (!v) return Fail(Util::Format("{0}: not a uInt64", field.name));
                Encoder::encodeUInt64(*v, out);
                return true;
            }
            case Kind::SInt64: {
                const auto v = Encoder::ToInt64(value);
                if (!v) return Fail(Util::Format("{0}: not a sInt64", field.name));
                Encoder::encodeSInt64(*v, out);
                return true;
            }
            case Kind::Float: {
                const auto v = Encoder::ToFloat(value);
                if (!v) return Fail(Util::Format("{0}: not a float", field.name));
                Encoder::encodeFloat(*v, out);
                return true;
            }
            case Kind::Double: {
                const auto v = Encoder::ToDouble(value);
                if (!v) return Fail(Util::Format("{0}: not a double", field.name));
                Encoder::encodeDouble(*v, out);
                return true;
            }
            case Kind::String: {
                if (value.is_string()) {
                    // The prefix counts bytes, not characters, and the bytes follow unchanged.
                    const auto& s = value.get_ref<const std::string&>();
                    Encoder::encodeUInt32(static_cast<std::uint32_t>(s.size()), out);
                    out.insert(out.end(), s.begin(), s.end());
                    return true;
                }
                if (value.is_number() || value.is_boolean()) {
                    // Numbers and booleans are accepted as their JSON text, so 12 is sent as "12"
                    // and true as "true"; null, arrays and objects are refused.
                    const std::string s = value.dump();
                    Encoder::encodeUInt32(static_cast<std::uint32_t>(s.size()), out);
                    out.insert(out.end(), s.begin(), s.end());
                    return true;
                }
                return Fail(Util::Format("{0}: not a string", field.name));
            }
            case Kind::Message: {
                if (!field.nested) return true;  // a type found nowhere: its tag stands alone
                if (!value.is_object()) return Fail(Util::Format("{0}: not an object", field.name));
                // Encoded in place after one byte kept for its byte count; a count that needs more
                // bytes slides the encoding up.
                const std::size_t start = out.size();
                out.push_back(0);
                if (!Fields(*field.nested, value, depth + 1)) return false;
                const std::size_t length = out.size() - start - 1;
                // A 32-bit length needs at most five groups of seven bits.
                std::uint8_t prefix[5];
                int n = 0;
                std::uint32_t v = static_cast<std::uint32_t>(length);
                do {
                    prefix[n++] = static_cast<std::uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
                    v >>= 7;
                } while (v != 0);
                // For 300 nested bytes the prefix is AC 02: 02 is inserted behind the reserved
                // byte, moving the 300 bytes up by one, and AC then fills the reserved byte. Below
                // 128 nothing moves.
                if (n > 1) out.insert(out.begin() + static_cast<std::ptrdiff_t>(start + 1), prefix + 1, prefix + n);
                out[start] = prefix[0];
                return true;
            }
        }
        return false;
    }

    bool Fields(const Message& schema, const JsonObject& msg, int depth) {
        // Also bounds the recursion for a schema whose messages contain themselves.
        if (depth > ProtoSchema::kMaxDepth) return Fail("message nested too deep");
        // In the message's own key order; keys the schema does not list are left out.
        std::size_t hint = 0;
        for (const auto& [key, value] : msg.items()) {
            const Field* found = schema.FieldOfName(key, hint);
            if (!found) continue;
            const Field& field = *found;
            // Without a type or a tag the field cannot be written in a form the decoder could
            // read, so it is left out without an error.
            if (!field.hasType || !field.hasTag) continue;
            if (field.option == Option::Required || field.option == Option::Optional) {
                Tag(field);
                if (!Value(field, value, depth)) return false;
            } else if (field.option == Option::Repeated) {
                // An empty list writes nothing at all, so the other side sees no such key and not
                // an empty array.
                if (!value.is_array() || value.empty()) continue;
                if (LobbyProtocolUtil::IsSimple(field.kind)) {
                    // One tag, the element count (not a byte length), the values without tags.
                    Tag(field);
                    // For the values 1, 2 and 3 of a uInt32 field, 03 01 02 03 follows the tag, as
                    // the decoder's packed loop expects.
                    Encoder::encodeUInt32(static_cast<std::uint32_t>(value.size()), out);
                    for (const auto& element : value)
                        if (!Value(field, element, depth)) return false;
                } else {
                    for (const auto& element : value) {
                        // Strings and messages repeat the tag before each element; the decoder
                        // gathers them into one array.
                        Tag(field);
                        if (!Value(field, element, depth)) return false;
                    }
                }
            }
        }
        return true;
    }
};

// Every required field present; every element of a repeated nested field passes too.
bool Check(const Message& schema, const JsonObject& msg, int depth, std::string& error) {
    // Same limit as the writer's, needed here because this recursion runs first.
    if (depth > ProtoSchema::kMaxDepth) {
        error = "message nested too deep";
        return false;
    }
    for (const Field& field : schema.fields) {
        if (field.option == Option::Required) {
            // Only the key's presence counts here; whether its value fits the type is decided when
            // it is written.
            if (!msg.contains(field.name)) {
                error = Util::Format("required field {0} missing", field.name);
                return false;
            }
        } else if (field.option == Option::Repeated && field.hasType && field.nested) {
            const auto it = msg.find(field.name);
            // A missing list is fine, and one that is no array is passed over here just as the
            // writer leaves it out.
            if (it == msg.end() || !it->is_array()) continue;
            // Elements that are no objects are not reported here; the writer refuses them with its
            // own message.
            for (const auto& element : *it)
                if (element.is_object() && !Check(*field.nested, element, depth + 1, error)) return false;
        }
    }
    return true;
}

}  // namespace

bool MsgEncoder::encode(std::string_view route, const JsonObject& msg, std::vector<std::uint8_t>& out,
                        std::string* error) const {
    std::string reason;
    const Message* schema = schema_.Find(route);
    // The vector may already hold bytes, such as a package header, and these must survive a
    // failure.
    const std::size_t start = out.size();
    bool ok = false;
    if (!schema) {
        reason = "no schema for the route";
    } else if (!msg.is_object()) {
        reason = "the message is no JSON object";
    } else if (Check(*schema, msg, 0, reason)) {
        Writer writer{out, {}};
        ok = writer.Fields(*schema, msg, 0);
        reason = std::move(writer.error);
    }
    if (!ok) {
        // Drops everything this call appended, so the caller sees either a complete payload or its
        // vector at the old length.
        out.resize(start);
        if (error) *error = std::move(reason);
    }
    return ok;
}

std::optional<std::vector<std::uint8_t>> MsgEncoder::encode(std::string_view route, const JsonObject& msg,
                                                            std::string* error) const {
    std::vector<std::uint8_t> out;
    // Room for a small message up front, which saves the first few regrowths; larger ones still
    // grow the vector.
    out.reserve(64);
    if (!encode(route, msg, out, error)) return std::nullopt;
    return out;
}

}  // namespace NetDriver
