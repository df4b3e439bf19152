/*
 * Passes each log line, under one mutex, to the installed sink or else to stderr.
 */
#include "host/Debug.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Host {
namespace {

// Function-local statics are built on first use, so logging works even during static
// initialisation.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
Debug::Sink& CurrentSink() {
    static Debug::Sink sink;
    return sink;
}
bool g_verbose = true;

}  // namespace

// The lock is held while the sink runs and is not recursive. A sink must therefore not call Log,
// SetSink or SetVerbose; WriteDefault takes no lock for this reason.
void Debug::Write(LogType type, std::string_view message) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (auto& sink = CurrentSink()) {
        sink(type, message);
        return;
    }
    WriteDefault(type, message);
}

void Debug::WriteDefault(LogType type, std::string_view message) {
    if (type == LogType::Log && !g_verbose) return;
    const char* tag = type == LogType::Error ? "[E] " : type == LogType::Warning ? "[W] " : "[I] ";
    // A string_view need not end in a null character, hence the explicit length.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(message.size()), message.data());
}

Debug::Sink Debug::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    return std::exchange(CurrentSink(), std::move(sink));
}

void Debug::SetVerbose(bool verbose) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    g_verbose = verbose;
}

}  // namespace Host
