/*
 * Turns a schema-encoded payload into a JSON object or directly into JSON text. Both walks read a
 * head, look its tag up in the route's schema and read the value by the field's kind, recursing
 * into nested messages with a tighter end bound. Reader builds the tree and words the errors;
 * TextReader inherits its cursor and varint reads but appends text. decodeText tries the text walk
 * first and, when that gives up for whatever reason, starts again from the first byte with the
 * tree walk, whose verdict is final. The two must therefore agree on every payload the text walk
 * accepts.
 */
#include "net/codec/MsgDecoder.h"

#include "net/codec/Decoder.h"
#include "util/StringFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace NetDriver {

namespace {

using Kind = LobbyProtocolUtil::TypeKind;
using Field = ProtoSchema::Field;
using Message = ProtoSchema::Message;
using Option = ProtoSchema::Option;

// One cursor over the payload, shared by all nesting levels: recursion passes a smaller end, never
// a new reader. After a false return the position and the partly filled output mean nothing, and
// the caller must drop them.
struct Reader {
    const std::uint8_t* bytes;
    std::size_t pos = 0;
    std::string error;

    bool Fail(std::string message) {
        // The first reason is kept, so a failure passed up through outer levels cannot overwrite
        // the innermost one.
        if (error.empty()) error = std::move(message);
        return false;
    }

    bool Varint32(std::size_t end, std::uint32_t& value) {
        // A byte below 0x80 has no continuation bit and is the whole varint, so the general
        // decoder is needed only for values from 128 up.
        if (pos < end && bytes[pos] < 0x80) {  // most heads, counts and small numbers
            value = bytes[pos++];
            return true;
        }
        int n = 0;
        if (!Decoder::decodeUInt32(pos, bytes, end, value, n)) return Fail(Util::Format("bad varint at {0}", pos));
        // The decoder reports its byte count in n and the cursor moves only after success, so the
        // error above names the offset where the varint starts.
        pos += static_cast<std::size_t>(n);
        return true;
    }
    bool Varint64(std::size_t end, std::uint64_t& value) {
        int n = 0;
        if (!Decoder::decodeUInt64(pos, bytes, end, value, n)) return Fail(Util::Format("bad varint at {0}", pos));
        pos += static_cast<std::size_t>(n);
        return true;
    }

    // Steps over a value the schema cannot interpret, going by the wire type alone. Wire types
    // other than 0, 1, 2 and 5 have no known size, so nothing after them could be located and the
    // decode fails.
    bool Skip(std::uint32_t wireType, std::size_t end) {
        switch (wireType) {
            case 0: {
                std::uint64_t ignored;
                return Varint64(end, ignored);
            }
            case 1:
            case 5: {
                const std::size_t n = wireType == 1 ? 8 : 4;
                // Compared as a remainder rather than as pos + n > end, which could wrap for a
                // huge n. It relies on pos never exceeding end, which would make the unsigned
                // difference enormous.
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

    // Reads one value without its head and stores it in out, replacing what was there. The caller
    // has already consumed the head, and for a packed list the count as well.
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
                // Zigzag puts the sign in the lowest bit: a varint of 3 stands for -2, and 4 for
                // 2.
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
                // The bytes are taken as they are; whether they form valid UTF-8 matters only once
                // the object is dumped.
                out = std::string(reinterpret_cast<const char*>(bytes + pos), n);
                pos += n;
                return true;
            }
            case Kind::Message: {
                out = JsonObject::object();
                // Must not read a length here: the encoder writes only the tag for such a field,
                // so the next byte is already the next head.
                if (!field.nested) return true;  // a type found nowhere: nothing is read
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return Fail("message runs past the end");
                // The nested walk ends at pos + n, checked just above to lie within the outer end,
                // so an inner field cannot eat into its parent's later fields.
                return Fields(*field.nested, pos + n, depth + 1, out);
            }
        }
        return false;
    }

    // Reads heads and values until the cursor reaches end, filling msg, which must already be an
    // object because get_ref throws for other types. An empty range leaves it empty; absent
    // fields, required ones included, are not reported.
    bool Fields(const Message& schema, std::size_t end, int depth, JsonObject& msg) {
        if (depth > ProtoSchema::kMaxDepth) return Fail("message nested too deep");
        // The object's entries live in a vector: room for every field spares the regrowth copies.
        msg.get_ref<JsonObject::object_t&>().reserve(std::min<std::size_t>(schema.fields.size(), 64));
        while (pos < end) {
            std::uint32_t head;
            if (!Varint32(end, head)) return false;
            // The head holds the tag above three bits of wire type: 0x12 is tag 2 with wire type
            // 2. For a known field those three bits are ignored and the schema's kind decides how
            // to read.
            const Field* field = schema.FieldOfTag(head >> 3);
            if (!field || !field->hasType ||
                (field->option != Option::Required && field->option != Option::Optional &&
                 field->option != Option::Repeated)) {
                if (!Skip(head & 7, end)) return false;
                continue;
            }
            if (field->option == Option::Repeated) {
                JsonObject& list = msg[field->name];
                // The lookup creates a null entry on first sight, which becomes an array here. A
                // later occurrence of the same field finds the array and appends to it.
                if (!list.is_array()) list = JsonObject::array();
                if (LobbyProtocolUtil::IsSimple(field->kind)) {
                    // A packed list starts with its number of elements, not its byte length: after
                    // the head, 03 01 02 03 gives three uInt32 values 1, 2 and 3.
                    std::uint32_t count;
                    if (!Varint32(end, count)) return false;
                    // Every value takes at least one byte, so the rest of the payload bounds the count.
                    auto& elements = list.get_ref<JsonObject::array_t&>();
                    elements.reserve(elements.size() + std::min<std::size_t>(count, end - pos));
                    for (std::uint32_t i = 0; i < count; ++i) {
                        // The element is created first and decoded in place, which avoids a move.
                        // The reference stays valid because a nested decode grows only the
                        // element's own storage, not this array.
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
                // The emplace_back below is the vector's plain append and does not look for an
                // existing key, so this search is what keeps the keys unique.
                if (entries.find(field->name) != entries.end())
                    return Fail(Util::Format("field {0} occurs twice", field->name));
                entries.emplace_back(field->name, nullptr);
                if (!Value(*field, end, depth, entries.back().second)) return false;
            }
        }
        return true;
    }
};

// Writes the text the tree's compact dump would write, without the tree. What it does not write itself
// (a repeated field whose entries another field splits, a string that is no valid UTF-8, a message
// of more than 64 fields) and every failure go back to the tree path, which then decides.
struct TextReader : Reader {
    // Borrowed from the caller. A failed walk leaves partial text in it, so the caller has to
    // clear it before any other use.
    std::string& out;

    TextReader(const std::uint8_t* bytes_, std::string& out_) : Reader{bytes_, 0, {}}, out(out_) {}

    template <class T>
    void Integer(T v) {
        // The longest 64-bit values, 18446744073709551615 and -9223372036854775808, take 20
        // characters, so to_chars cannot run out of room.
        std::array<char, 24> digits;
        out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr);
    }
    void Real(double v) {
        // JSON has no notation for infinity or NaN, and the library's dump writes null for them as
        // well.
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        // The dump's own shortest round-trip digits, so the text matches it byte for byte.
        std::array<char, 64> digits;
        out.append(digits.data(), nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), v));
    }

    // A quoted, escaped string; false for bytes that are no valid UTF-8.
    bool Text(const std::uint8_t* s, std::size_t n) {
        static constexpr char kHex[] = "0123456789abcdef";
        out.push_back('"');
        std::size_t i = 0, plain = 0;
        // Unescaped bytes are not copied singly: plain marks where the current run began, and the
        // run up to i is appended in one go when an escape or the end is reached.
        const auto flush = [&] { out.append(reinterpret_cast<const char*>(s + plain), i - plain); };
        while (i < n) {
            const std::uint8_t c = s[i];
            // 0x7F passes as plain too; only control bytes below 0x20, the quote and the backslash
            // need an escape.
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                // Lead byte: the length and the range of the first continuation byte (no overlong
                // forms, no surrogates, nothing above U+10FFFF).
                std::size_t length = 0;
                std::uint8_t low = 0x80, high = 0xBF;
                if (c >= 0xC2 && c <= 0xDF) {
                    length = 2;
                } else if (c >= 0xE0 && c <= 0xEF) {
                    length = 3;
                    if (c == 0xE0) low = 0xA0;
                    if (c == 0xED) high = 0x9F;
                } else if (c >= 0xF0 && c <= 0xF4) {
                    length = 4;
                    if (c == 0xF0) low = 0x90;
                    if (c == 0xF4) high = 0x8F;
                } else {
                    // Reached by a stray continuation byte (0x80 to 0xBF), by 0xC0 and 0xC1, which
                    // could only start overlong forms, and by anything above 0xF4.
                    return false;
                }
                // The length test has to come first, as it keeps s[i + 1] inside the string. For
                // F0 9F 98 80 the length is 4 and the second byte must lie in 90 to BF, which 9F
                // does.
                if (n - i < length || s[i + 1] < low || s[i + 1] > high) return false;
                for (std::size_t k = 2; k < length; ++k)
                    if ((s[i + k] & 0xC0) != 0x80) return false;
                i += length;
                continue;
            }
            // The pending run goes out before the escape to keep the order: for a"b this writes a,
            // then the escaped quote, and the last flush writes b.
            flush();
            out.push_back('\\');
            switch (c) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case 0x08: out.push_back('b'); break;
                case 0x09: out.push_back('t'); break;
                case 0x0A: out.push_back('n'); break;
                case 0x0C: out.push_back('f'); break;
                case 0x0D: out.push_back('r'); break;
                default:
                    out += "u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                    break;
            }
            plain = ++i;
        }
        flush();
        out.push_back('"');
        return true;
    }

    // The text counterpart of Reader::Value: it must consume exactly the same bytes for each kind.
    // Its own bounds checks return false without a message, since the tree walk repeats the decode
    // and supplies one.
    bool Value(const Field& field, std::size_t end, int depth) {
        switch (field.kind) {
            case Kind::UInt32: {
                std::uint32_t v;
                if (!Varint32(end, v)) return false;
                Integer(v);
                return true;
            }
            case Kind::SInt32: {
                std::uint32_t v;
                if (!Varint32(end, v)) return false;
                Integer(Decoder::ZigZag32(v));
                return true;
            }
            case Kind::UInt64: {
                std::uint64_t v;
                if (!Varint64(end, v)) return false;
                Integer(v);
                return true;
            }
            case Kind::SInt64: {
                std::uint64_t v;
                if (!Varint64(end, v)) return false;
                Integer(Decoder::ZigZag64(v));
                return true;
            }
            case Kind::Float: {
                float v;
                if (!Decoder::decodeFloat(pos, bytes, end, v)) return false;
                pos += 4;
                // Widened to double first, as in the tree, so a float 0.1 prints as
                // 0.10000000149011612 in both.
                Real(static_cast<double>(v));
                return true;
            }
            case Kind::Double: {
                double v;
                if (!Decoder::decodeDouble(pos, bytes, end, v)) return false;
                pos += 8;
                Real(v);
                return true;
            }
            case Kind::String: {
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return false;
                if (!Text(bytes + pos, n)) return false;
                pos += n;
                return true;
            }
            case Kind::Message: {
                if (!field.nested) {  // a type found nowhere: nothing is read
                    out += "{}";
                    return true;
                }
                std::uint32_t n;
                if (!Varint32(end, n)) return false;
                if (end - pos < n) return false;
                return Fields(*field.nested, pos + n, depth + 1);
            }
        }
        return false;
    }

    bool Fields(const Message& schema, std::size_t end, int depth) {
        // The limit of 64 comes from seen, which has one bit per schema field.
        if (depth > ProtoSchema::kMaxDepth || schema.fields.size() > 64) return false;
        std::uint64_t seen = 0;       // fields written, by their place in the schema
        const Field* open = nullptr;  // the repeated field whose list stands open
        bool openEmpty = true;
        out.push_back('{');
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
            const bool repeated = field->option == Option::Repeated;
            // The pointer difference is the field's index, so the third field gets bit 4. This
            // needs FieldOfTag to return a pointer into schema.fields itself.
            const std::uint64_t bit = std::uint64_t{1} << (field - schema.fields.data());
            if (seen & bit) {
                // A single field twice fails; a list that another field split goes to the tree.
                if (!repeated || field != open) return false;
            } else {
                // The order matters: the previous list's bracket closes before the comma that
                // separates the two entries.
                if (open) out.push_back(']');
                if (seen) out.push_back(',');
                seen |= bit;
                // Nothing else here writes the key's quotes or its colon, so jsonKey has to bring
                // both.
                out += field->jsonKey;
                open = nullptr;
                if (repeated) {
                    out.push_back('[');
                    open = field;
                    openEmpty = true;
                }
            }
            if (!repeated) {
                if (!Value(*field, end, depth)) return false;
                continue;
            }
            std::uint32_t count = 1;
            // A packed list carries its count in the payload, while strings and messages have one
            // head per element and keep the count of 1. A count of 0 leaves an empty list, as in
            // the tree.
            if (LobbyProtocolUtil::IsSimple(field->kind) && !Varint32(end, count)) return false;
            for (std::uint32_t i = 0; i < count; ++i) {
                // openEmpty outlives this loop, so an element from a later head of the same list
                // still gets its comma.
                if (!openEmpty) out.push_back(',');
                openEmpty = false;
                if (!Value(*field, end, depth)) return false;
            }
        }
        // Still open only when the last field written was a repeated one.
        if (open) out.push_back(']');
        out.push_back('}');
        return true;
    }
};

}  // namespace

// Walks the payload from depth 0 and returns the object only if every byte was consumed; a partial
// object is discarded. The error string is written on failure only.
std::optional<JsonObject> MsgDecoder::decode(std::string_view route, const std::uint8_t* bytes, std::size_t length,
                                             std::string* error) const {
    const Message* schema = schema_.Find(route);
    if (!schema) {
        if (error) *error = "no schema for the route";
        return std::nullopt;
    }
    Reader reader{bytes, 0, {}};
    JsonObject msg = JsonObject::object();
    // A null pointer counts as an empty payload, which decodes to an empty object and not to a
    // failure.
    if (length > 0 && bytes == nullptr) length = 0;
    if (!reader.Fields(*schema, length, 0, msg)) {
        if (error) *error = std::move(reader.error);
        return std::nullopt;
    }
    return msg;
}

bool MsgDecoder::decodeText(std::string_view route, const std::uint8_t* bytes, std::size_t length, std::string& out,
                            std::string* error) const {
    out.clear();
    const Message* schema = schema_.Find(route);
    if (schema) {
        if (length > 0 && bytes == nullptr) length = 0;
        // Keys, quotes and commas make the text longer than the payload; the reserve is only a
        // guess that saves regrowth.
        out.reserve(2 * length + 16);
        TextReader reader(bytes, out);
        if (reader.Fields(*schema, length, 0)) return true;
    }
    // The tree path writes what the text path leaves and words every failure.
    out.clear();
    // Decodes from the first byte again, so a payload the text walk declines is walked twice. A
    // route without a schema also comes here to get its error text.
    const auto msg = decode(route, bytes, length, error);
    if (!msg) return false;
    // An indent of -1 gives the compact form. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw.
    out = msg->dump(-1, ' ', false, JsonObject::error_handler_t::replace);
    return true;
}

}  // namespace NetDriver
