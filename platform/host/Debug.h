#pragma once
// The engine's log: every line of the program ends here. Thread-safe.
#include <functional>
#include <string>
#include <string_view>

namespace Host {

enum class LogType { Log = 0, Warning = 1, Error = 2 };

class Debug {
public:
    // A sink receives every line; the default writes "[I] text" / "[W] ..." / "[E] ..." to stderr.
    using Sink = std::function<void(LogType, std::string_view)>;

    static void Log(std::string_view message) { Write(LogType::Log, message); }
    static void LogWarning(std::string_view message) { Write(LogType::Warning, message); }
    static void LogError(std::string_view message) { Write(LogType::Error, message); }
    static void Write(LogType type, std::string_view message);

    // Replaces the sink (nullptr restores the default); returns the previous one.
    static Sink SetSink(Sink sink);
    // What the default sink does with a line; for sinks that add to it. Call only from inside a sink.
    static void WriteDefault(LogType type, std::string_view message);
    // When false the default sink drops INFO lines (warnings and errors still print).
    static void SetVerbose(bool verbose);
};

}  // namespace Host
