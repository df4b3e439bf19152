/*
 * Appends raw bytes to a fixed-size body and rewinds it for the next message.
 */
#include "net/messages/BaseCons.h"

#include "engine/EngineLogger.h"

#include <cstring>

namespace NetDriver {

BaseCons::BaseCons() = default;

bool BaseCons::WriteFixedData(const std::uint8_t* value, int length) {
    // Comparing with the space left avoids overflowing mPosition + length: at position 1020 of
    // 1024, 4 bytes fit and 5 are refused.
    if (length < 0 || length > BattleFrame::MAX_BODY - mPosition || (length > 0 && value == nullptr)) {
        Engine::EngineLogger::LogErrorFormat("WriteFixedData refused: {0} bytes at {1} of {2}, id {3}", length,
                                             mPosition, BattleFrame::MAX_BODY, iSubCommand);
        return false;
    }
    if (length > 0) std::memcpy(mByte.data() + mPosition, value, static_cast<std::size_t>(length));
    mPosition += length;
    return true;
}

void BaseCons::Reset(int subCommand) {
    mPosition = 0;
    iSubCommand = subCommand;
}

}  // namespace NetDriver
