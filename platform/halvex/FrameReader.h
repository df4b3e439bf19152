#pragma once
// The library's one reader of battle frames, used by the rules, the script mode and the transport: the
// message ids, the 4-byte little-endian head ((body length + 4) | id << 16) and the Protocol Buffers
// fields of the body. Every read is bounds-checked; a malformed frame or body is reported as such, never
// read past its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Halvex {

struct FrameView {
    int msgId = 0;
    const std::uint8_t* body = nullptr;
    std::size_t bodyLength = 0;
};

// The battle messages the library reads or writes.
enum : std::uint16_t {
    kMsgUserToken = 1003,
    kMsgLoginBSRate = 1004,
    kMsgHero = 1005,
    kMsgSycFrameNum = 1006,
    kMsgBattleOpt = 1007,
    kMsgPvpInsEnd = 1009,
    kMsgAction = 1010,
    kMsgUserReconnectOptRet = 1011,
};

constexpr std::size_t kFrameHead = 4;
constexpr std::size_t kFrameMaxBody = 1024;

// The id a frame's head names, whether or not its length matches; 0 for fewer bytes than a head.
inline std::uint16_t PeekFrameId(const std::uint8_t* frame, std::size_t length) {
    if (!frame || length < kFrameHead) return 0;
    return static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
}

// The frame's id and body when the head's length matches `length`; none otherwise.
inline std::optional<FrameView> ReadFrame(const std::uint8_t* frame, std::size_t length) {
    if (!frame || length < kFrameHead || length > kFrameHead + kFrameMaxBody) return std::nullopt;
    const std::uint32_t head = static_cast<std::uint32_t>(frame[0]) | static_cast<std::uint32_t>(frame[1]) << 8 |
                               static_cast<std::uint32_t>(frame[2]) << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
    if ((head & 0xFFFFu) != length) return std::nullopt;
    return FrameView{static_cast<int>(head >> 16), frame + kFrameHead, length - kFrameHead};
}

// Walks the fields of one message body. Next() answers false at the end or at the first malformed field
// (then Failed() is true).
class ProtoFields {
public:
    ProtoFields(const std::uint8_t* data, std::size_t length) : p_(data), end_(data + length) {}

    bool Next() {
        if (p_ == end_) return false;
        std::uint64_t key = 0;
        if (!Varint(key) || (key >> 3) == 0 || (key >> 3) > 0x1FFFFFFFu) return Fail();
        field_ = static_cast<int>(key >> 3);
        wire_ = static_cast<int>(key & 7u);
        switch (wire_) {
            case 0:
                if (!Varint(value_)) return Fail();
                return true;
            case 1:
                if (end_ - p_ < 8) return Fail();
                bytes_ = {reinterpret_cast<const char*>(p_), 8};
                p_ += 8;
                return true;
            case 2: {
                std::uint64_t len = 0;
                if (!Varint(len) || len > static_cast<std::uint64_t>(end_ - p_)) return Fail();
                bytes_ = {reinterpret_cast<const char*>(p_), static_cast<std::size_t>(len)};
                p_ += len;
                return true;
            }
            case 5:
                if (end_ - p_ < 4) return Fail();
                bytes_ = {reinterpret_cast<const char*>(p_), 4};
                p_ += 4;
                return true;
            default: return Fail();
        }
    }

    int Field() const { return field_; }
    int Wire() const { return wire_; }
    // A varint field's value (wire 0).
    std::uint64_t Value() const { return value_; }
    // A length-delimited (wire 2) or fixed field's bytes, inside the body.
    std::string_view Bytes() const { return bytes_; }
    bool Failed() const { return failed_; }

private:
    bool Varint(std::uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return false;
            const std::uint8_t b = *p_++;
            out |= static_cast<std::uint64_t>(b & 0x7Fu) << shift;
            if (!(b & 0x80u)) return true;
        }
        return false;
    }
    bool Fail() {
        failed_ = true;
        p_ = end_;
        return false;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    int field_ = 0;
    int wire_ = 0;
    std::uint64_t value_ = 0;
    std::string_view bytes_;
    bool failed_ = false;
};

}  // namespace Halvex
