#pragma once
// The battle link's frame: a 4-byte little-endian head (total length, message id) and a body of
// at most 1024 bytes. Both directions and the native battle logic see the same whole frames.
#include <cstdint>

namespace NetDriver {

class BattleFrame {
public:
    static constexpr int HEAD_SIZE = 4;
    static constexpr int MAX_BODY = 1024;
    static constexpr int MAX_FRAME = HEAD_SIZE + MAX_BODY;

    // (bodyLength + 4) | (msgId << 16), as the head reads as one little-endian 32-bit integer.
    static std::uint32_t MakeHead(int bodyLength, int msgId);
    static void WriteHead(std::uint8_t* out, int bodyLength, int msgId);

    // Whether a frame delivered by the transport may be used: 4 to 1028 bytes, a head whose
    // length equals `length` and whose id equals `type`. Anything else logs an error and is false.
    static bool Accept(const std::uint8_t* frame, int length, int type);
};

}  // namespace NetDriver
