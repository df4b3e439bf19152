#include "net/codec/MsgDecoder.h"

#include "net/codec/Decoder.h"
#include "util/StringFormat.h"

#include <algorithm>

namespace NetDriver {

namespace {

using Kind = LobbyProtocolUtil::TypeKind;
using Field = ProtoSchema::Field;
using Message = ProtoSchema::Message;
using Option = ProtoSchema::Option;

struct Reader {
    const std::uint8_t* bytes;
    std::size_t pos = 0;
    std::string error;

    bool Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }

    bool Varint32(std::size_t end, std::uint32_t& value) {
        if (pos < end && bytes[pos] < 0x80) {  // most heads, counts and small numbers
            value = bytes[pos++];
            return true;
        }
        int n = 0;
        if (!Decoder::decodeUInt32(pos, bytes, end, value, n)) return Fail(Util::Format("bad varint at {0}", pos));
        pos += static_cast<std::size_t>(n);
        return true;
    }
    bool Varint64(std::size_t end, std::uint64_t& value) {
        int n = 0;
        if (!Decoder::decodeUInt64(pos, bytes, end, value, n)) return Fail(Util::Format("bad varint at {0}", pos));
        pos += static_cast<std::size_t>(n);
        return true;
    }

    bool Skip(std::uint32_t wireType, std::size_t end) {
        switch (wireType) {
            case 0: {
                std::uint64_t ignored;
                return Varint64(end, ignored);
            }
            case 1:
            case 5: {
                const std::size_t n = wireType == 1 ? 8 : 4;
                if (end - pos < n) return Fail("value runs past the end");
                pos += n;
                return true;
            }
            case 2: {
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return Fail("value runs past the end");
                pos += n;
                return true;
            }
            default: return Fail(Util::Format("unknown wire type {0} at {1}", wireType, pos));
        }
    }

    bool Value(const Field& field, std::size_t end, int depth, JsonObject& out) {
        switch (field.kind) {
            case Kind::UInt32: {
                std::uint32_t v;
                if (!Varint32(end, v)) return false;
                out = v;
                return true;
            }
            case Kind::SInt32: {
                std::uint32_t v;
                if (!Varint32(end, v)) return false;
                out = Decoder::ZigZag32(v);
                return true;
            }
            case Kind::UInt64: {
                std::uint64_t v;
                if (!Varint64(end, v)) return false;
                out = v;
                return true;
            }
            case Kind::SInt64: {
                std::uint64_t v;
                if (!Varint64(end, v)) return false;
                out = Decoder::ZigZag64(v);
                return true;
            }
            case Kind::Float: {
                float v;
                if (!Decoder::decodeFloat(pos, bytes, end, v)) return Fail("float runs past the end");
                pos += 4;
                out = static_cast<double>(v);
                return true;
            }
            case Kind::Double: {
                double v;
                if (!Decoder::decodeDouble(pos, bytes, end, v)) return Fail("double runs past the end");
                pos += 8;
                out = v;
                return true;
            }
            case Kind::String: {
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return Fail("string runs past the end");
                out = std::string(reinterpret_cast<const char*>(bytes + pos), n);
                pos += n;
                return true;
            }
            case Kind::Message: {
                out = JsonObject::object();
                if (!field.nested) return true;  // a type found nowhere: nothing is read
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return Fail("message runs past the end");
                return Fields(*field.nested, pos + n, depth + 1, out);
            }
        }
        return false;
    }

    bool Fields(const Message& schema, std::size_t end, int depth, JsonObject& msg) {
        if (depth > ProtoSchema::kMaxDepth) return Fail("message nested too deep");
        // The object's entries live in a vector: room for every field spares the regrowth copies.
        msg.get_ref<JsonObject::object_t&>().reserve(std::min<std::size_t>(schema.fields.size(), 64));
        while (pos < end) {
            std::uint32_t head;
            if (!Varint32(end, head)) return false;
            const Field* field = schema.FieldOfTag(head >> 3);
            if (!field || !field->hasType ||
                (field->option != Option::Required && field->option != Option::Optional &&
                 field->option != Option::Repeated)) {
                if (!Skip(head & 7, end)) return false;
                continue;
            }
            if (field->option == Option::Repeated) {
                JsonObject& list = msg[field->name];
                if (!list.is_array()) list = JsonObject::array();
                if (LobbyProtocolUtil::IsSimple(field->kind)) {
                    std::uint32_t count;
                    if (!Varint32(end, count)) return false;
                    // Every value takes at least one byte, so the rest of the payload bounds the count.
                    auto& elements = list.get_ref<JsonObject::array_t&>();
                    elements.reserve(elements.size() + std::min<std::size_t>(count, end - pos));
                    for (std::uint32_t i = 0; i < count; ++i) {
                        elements.emplace_back();
                        if (!Value(*field, end, depth, elements.back())) return false;
                    }
                } else {
                    auto& elements = list.get_ref<JsonObject::array_t&>();
                    elements.emplace_back();
                    if (!Value(*field, end, depth, elements.back())) return false;
                }
            } else {
                auto& entries = msg.get_ref<JsonObject::object_t&>();
                if (entries.find(field->name) != entries.end())
                    return Fail(Util::Format("field {0} occurs twice", field->name));
                entries.emplace_back(field->name, nullptr);
                if (!Value(*field, end, depth, entries.back().second)) return false;
            }
        }
        return true;
    }
};

}  // namespace

std::optional<JsonObject> MsgDecoder::decode(std::string_view route, const std::uint8_t* bytes, std::size_t length,
                                             std::string* error) const {
    const Message* schema = schema_.Find(route);
    if (!schema) {
        if (error) *error = "no schema for the route";
        return std::nullopt;
    }
    Reader reader{bytes, 0, {}};
    JsonObject msg = JsonObject::object();
    if (length > 0 && bytes == nullptr) length = 0;
    if (!reader.Fields(*schema, length, 0, msg)) {
        if (error) *error = std::move(reader.error);
        return std::nullopt;
    }
    return msg;
}

}  // namespace NetDriver
