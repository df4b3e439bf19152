#pragma once
// Collects the engine log's lines while it lives.
#include "host/Debug.h"

#include <mutex>
#include <string>
#include <vector>

namespace Testing {

struct LogLine {
    Host::LogType type;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(Host::LogType type) const;
    int Count(Host::LogType type) const;
    // Whether some line of that type contains `part`.
    bool Has(Host::LogType type, const std::string& part) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    Host::Debug::Sink previous_;
};

}  // namespace Testing
