/*
 * Sends messages to the engine's console log by level, or appends them to a local file stamped
 * with a time and a small thread number. Console text passes through DoLog, while LogLocal opens
 * and closes its file on every call, so no file handle is shared between calls.
 */
#include "engine/EngineLogger.h"

#include "engine/TimeUtils.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/Debug.h"
#include "util/Exceptions.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace Engine {

void EngineLogger::DoLog(int nLogLevel, std::string_view message) {
    switch (nLogLevel) {
        case INFO: Host::Debug::Log(message); break;
        case WARNING: Host::Debug::LogWarning(message); break;
        case ERROR: Host::Debug::LogError(message); break;
        default: break;
    }
}

void EngineLogger::LogRecvMsgLine(int logType, std::string_view msgId, std::string_view data) {
    const int frame = BattleEntity::CurrentFrameRate();
    DoLog(logType, Util::Format("<color=#0293F3>Receiver MsgID:{0},Data:{1},ClientFrame:{2},Time:{3}</color>", msgId,
                                data, frame, TimeUtils::GetCurrSystemTime()));
}

// The zone offset, in seconds, is scaled to milliseconds before the fixed base is subtracted: at
// 1472300005000 with an offset of 3600 the result is 5000 + 3600000 = 3605000. The value jumps
// when the local offset changes.
std::int64_t EngineLogger::GetMilliSecond() {
    using namespace std::chrono;
    const std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return unixMs + static_cast<std::int64_t>(local.tm_gmtoff) * 1000 - 1472300000000LL;
}

int EngineLogger::CurrentThreadId() {
    // The shared counter is atomic, so two threads asking at once still get different numbers;
    // each keeps its own.
    static std::atomic<int> next{1};
    thread_local const int id = next.fetch_add(1);
    return id;
}

void EngineLogger::LogLocal(std::string_view message) {
    const std::string path = Host::Application::persistentDataPath() + "/local.log";
    std::string line = Util::Format("{0} {1:00} : ", GetMilliSecond(), CurrentThreadId());
    line.append(message);
    line += '\n';
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) throw Util::IOException("Could not open " + path);
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Closing flushes buffered bytes, so a write error may first appear here; it also runs after a
    // short write, releasing the handle before the throw.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw Util::IOException("Could not append to " + path);
}

}  // namespace Engine
