/*
 * Decodes protobuf wire data from a fixed byte range, one value at a time. A key's first byte
 * comes from TryReadByte and goes to ReadKey; the finished key tells SkipField how far to move
 * when the value is not wanted. BeginNested and EndNested bracket a nested record. They share the
 * one position in in_, and the first failure stays in error_.
 */
#include "net/codec/ProtoReader.h"

#include "util/StringFormat.h"

#include <utility>

namespace NetDriver {

ProtoReader::ProtoReader(const std::uint8_t* data, int length)
    : in_(data, data == nullptr ? 0 : length), length_(data == nullptr ? 0 : length) {}

bool ProtoReader::Fail(std::string message) {
    // Later messages are dropped, so the one nearest the cause survives; the constant false lets
    // callers fail in a single return.
    if (error_.empty()) error_ = std::move(message);
    return false;
}

bool ProtoReader::TryReadByte(std::uint8_t& value) { return in_.ReadRaw(&value, 1); }

bool ProtoReader::ReadKey(std::uint8_t first, std::uint32_t& key) {
    std::uint64_t value = first & 0x7Fu;
    int bytes = 1;
    std::uint8_t b = first;
    while (b & 0x80u) {
        // Five bytes carry 35 bits, so the value is checked again after the loop. Bytes 0x82 0x01
        // give 2 + (1 << 7) = 130: field 16, wire type 2.
        if (bytes == 5) return Fail("Got larger VarInt than 32bit unsigned");
        if (!in_.ReadRaw(&b, 1)) return Fail(kEndOfStream);
        value |= static_cast<std::uint64_t>(b & 0x7Fu) << (7 * bytes);
        ++bytes;
    }
    if (value > 0xFFFFFFFFull) return Fail("Got larger VarInt than 32bit unsigned");
    key = static_cast<std::uint32_t>(value);
    if ((key >> 3) == 0) return Fail(kFieldZero);
    return true;
}

bool ProtoReader::SkipField(std::uint32_t key) {
    switch (key & 7u) {
        case 0: {
            std::uint64_t ignored;
            if (!in_.ReadVarint64(&ignored)) return Fail(AtEnd() ? kEndOfStream : "Invalid varint");
            return true;
        }
        case 1:
            if (length_ - Position() < 8) return Fail(kEndOfStream);
            return in_.Skip(8);
        case 2: {
            std::uint32_t count;
            if (!ReadUInt32(count)) return false;
            // Compared as unsigned before the cast below, so a count above the int range fails
            // here instead of turning negative.
            if (count > static_cast<std::uint32_t>(length_ - Position())) return Fail(kEndOfStream);
            return in_.Skip(static_cast<int>(count));
        }
        case 5:
            if (length_ - Position() < 4) return Fail(kEndOfStream);
            return in_.Skip(4);
        // Protobuf's group wire types, 3 and 4, end up here too.
        default: return Fail(Util::Format("Unknown wire type: {0}", key & 7u));
    }
}

bool ProtoReader::ReadUInt32(std::uint32_t& value) {
    std::uint64_t v = 0;
    for (int i = 0; i < 5; ++i) {
        std::uint8_t b;
        if (!in_.ReadRaw(&b, 1)) return Fail(kEndOfStream);
        v |= static_cast<std::uint64_t>(b & 0x7Fu) << (7 * i);
        if ((b & 0x80u) == 0) {
            if (v > 0xFFFFFFFFull) break;
            value = static_cast<std::uint32_t>(v);
            return true;
        }
    }
    return Fail("Got larger VarInt than 32bit unsigned");
}

bool ProtoReader::ReadEnum(std::int32_t& value) {
    std::uint64_t v;
    if (!in_.ReadVarint64(&v)) return Fail(AtEnd() ? kEndOfStream : "Got larger VarInt than 64bit");
    // A negative enum is sign-extended to ten bytes on the wire; the low 32 bits restore it, so
    // 0xFFFFFFFFFFFFFFFF becomes -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool ProtoReader::ReadBool(bool& value) {
    std::uint8_t b;
    if (!in_.ReadRaw(&b, 1)) return Fail(kEndOfStream);
    if (b > 1) return Fail("Invalid boolean value");
    value = b == 1;
    return true;
}

bool ProtoReader::ReadText(std::string& value) {
    std::uint32_t count;
    if (!ReadUInt32(count)) return false;
    if (count > static_cast<std::uint32_t>(length_ - Position())) return Fail(kEndOfStream);
    return in_.ReadString(&value, static_cast<int>(count)) || Fail(kEndOfStream);
}

bool ProtoReader::ReadText(std::optional<std::string>& value) {
    if (!value) value.emplace();
    return ReadText(*value);
}

bool ProtoReader::BeginNested(int& limit) {
    std::uint32_t count;
    if (!ReadUInt32(count)) return false;
    if (count > static_cast<std::uint32_t>(length_ - Position())) return Fail(kEndOfStream);
    // An absolute position: a count of 10, with the position now at 7, gives 17.
    limit = Position() + static_cast<int>(count);
    return true;
}

// Stopping short of the limit fails as well, with the same message.
bool ProtoReader::EndNested(int limit) { return Position() == limit || Fail(kPastLimit); }

}  // namespace NetDriver
