#pragma once
// The program's one logging facade. Console operations may be called from any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/StringFormat.h"

namespace NetDriver {
class IReceiver;
}

namespace Engine {

class EngineLogger {
public:
    enum LOG_LEVEL { INFO = 0, WARNING = 1, ERROR = 2 };

    // To the engine's log at INFO, WARNING or ERROR; any other level writes nothing.
    static void DoLog(int nLogLevel, std::string_view message);
    template <class... Args>
    static void DoLogFormat(int nLogLevel, std::string_view format, const Args&... args) {
        if (nLogLevel < INFO || nLogLevel > ERROR) return;
        DoLog(nLogLevel, Util::Format(format, args...));
    }

    static void Log(std::string_view message) { DoLog(INFO, message); }
    static void LogWarning(std::string_view message) { DoLog(WARNING, message); }
    static void LogError(std::string_view message) { DoLog(ERROR, message); }
    template <class... Args>
    static void LogFormat(std::string_view format, const Args&... args) { DoLogFormat(INFO, format, args...); }
    template <class... Args>
    static void LogWarningFormat(std::string_view format, const Args&... args) {
        DoLogFormat(WARNING, format, args...);
    }
    template <class... Args>
    static void LogErrorFormat(std::string_view format, const Args&... args) {
        DoLogFormat(ERROR, format, args...);
    }
    template <class... Args>
    static void LogNetMsgFormat(std::string_view, const Args&...) {}

    // Appends "<GetMilliSecond()> <thread id, 2+ digits> : <message>\n" to "local.log" in the
    // persistent data folder. A failed append throws Util::IOException.
    static void LogLocal(std::string_view message);
    template <class... Args>
    static void LogLocalFormat(std::string_view format, const Args&... args) {
        LogLocal(Util::Format(format, args...));
    }

    // Milliseconds since 1970 on the local clock (local time read as if universal), less 1,472,300,000,000.
    static std::int64_t GetMilliSecond();

    // The numeric id of the calling thread: 1 for the first thread that asks, then 2, 3, ...
    static int CurrentThreadId();
};

}  // namespace Engine
