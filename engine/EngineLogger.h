#pragma once
// The program's one logging facade. Console operations may be called from any thread.
#include "util/StringFormat.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

// A battle receiver as LogRecvMsg reads it: its message id `MsgID()` and its record `msg` (held
// by value, or through a pointer that may be null), whose ToJsonText() writes its members by name.
template <class R>
concept LoggableReceiver = requires(const R& receiver) {
    receiver.MsgID();
    requires requires {
        { receiver.msg.ToJsonText() } -> std::convertible_to<std::string>;
    } || requires {
        { receiver.msg->ToJsonText() } -> std::convertible_to<std::string>;
    };
};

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
    static void LogFormat(std::string_view format, const Args&... args) {
        DoLogFormat(INFO, format, args...);
    }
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

    // One line about a received battle message at level `logType`:
    // "<color=#0293F3>Receiver MsgID:{id},Data:{msg as JSON},ClientFrame:{battle frame, 0 outside a
    // battle},Time:{TimeUtils::GetCurrSystemTime()}</color>". A null record is written as null.
    template <LoggableReceiver R>
    static void LogRecvMsg(const R& receiver, int logType) {
        if (logType < INFO || logType > ERROR) return;
        std::string data;
        if constexpr (requires { receiver.msg.ToJsonText(); }) {
            data = receiver.msg.ToJsonText();
        } else {
            data = receiver.msg ? std::string(receiver.msg->ToJsonText()) : std::string("null");
        }
        LogRecvMsgLine(logType, Util::ToText(receiver.MsgID()), data);
    }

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

private:
    static void LogRecvMsgLine(int logType, std::string_view msgId, std::string_view data);
};

}  // namespace Engine
