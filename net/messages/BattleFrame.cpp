/*
 * Writes and checks the 4-byte battle frame head: total length in the low 16 bits, message id in
 * the high 16, stored little-endian.
 */
#include "net/messages/BattleFrame.h"

#include "engine/EngineLogger.h"

namespace NetDriver {

// A 6-byte body with id 300 gives 10 | 300 << 16 = 0x012C000A, which WriteHead stores as 0A 00 2C
// 01.
std::uint32_t BattleFrame::MakeHead(int bodyLength, int msgId) {
    return (static_cast<std::uint32_t>(bodyLength + HEAD_SIZE) & 0xFFFFu) | (static_cast<std::uint32_t>(msgId) << 16);
}

void BattleFrame::WriteHead(std::uint8_t* out, int bodyLength, int msgId) {
    const std::uint32_t head = MakeHead(bodyLength, msgId);
    out[0] = static_cast<std::uint8_t>(head);
    out[1] = static_cast<std::uint8_t>(head >> 8);
    out[2] = static_cast<std::uint8_t>(head >> 16);
    out[3] = static_cast<std::uint8_t>(head >> 24);
}

bool BattleFrame::Accept(const std::uint8_t* frame, int length, int type) {
    // Checked before the head is read, so that a frame too short to hold one is not read past its
    // end.
    if (frame == nullptr || length < HEAD_SIZE || length > MAX_FRAME) {
        Engine::EngineLogger::LogErrorFormat("Battle frame dropped: length {0} id {1}", length, type);
        return false;
    }
    const int headLength = frame[0] | (frame[1] << 8);
    const int headId = frame[2] | (frame[3] << 8);
    if (headLength != length || headId != type) {
        Engine::EngineLogger::LogErrorFormat(
            "Battle frame dropped: head says length {0} id {1}, delivered length {2} id {3}", headLength, headId,
            length, type);
        return false;
    }
    return true;
}

}  // namespace NetDriver
