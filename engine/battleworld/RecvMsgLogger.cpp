/*
 * Collects message ids as text in static state; the first Push opens the file, and Dispose hands
 * stream and text to CmdLogger, so a later Push starts afresh.
 */
#include "engine/battleworld/RecvMsgLogger.h"

#include "engine/EngineLogger.h"
#include "engine/battleworld/CmdLogger.h"

namespace Engine {

void RecvMsgLogger::Push(std::uint16_t msgType) {
    if (!isBegin) {
        isBegin = true;
        CreateFile();
    }
    logs += std::to_string(msgType);
    logs += '\n';
}

void RecvMsgLogger::CreateFile() {
    isBegin = true;
    const std::string path = CmdLogger::GetLogPath("RecvMsg_" + CmdLogger::RoomIdForFileName());
    fs = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*fs) EngineLogger::LogWarningFormat("RecvMsgLogger: cannot open {0}", path);
    logs.clear();
}

void RecvMsgLogger::Dispose() {
    if (!isBegin) return;
    isBegin = false;
    CmdLogger::StartWrite(std::move(fs), std::move(logs));
    // A moved-from string has unspecified content, so it is emptied here for the next file.
    logs.clear();
}

}  // namespace Engine
