/*
 * Installs a log sink that stores lines, and puts the earlier sink back on destruction, so nested
 * captures must end in reverse order. The mutex covers writers and readers, and readers get
 * copies.
 */
#include "common/LogCapture.h"

namespace Testing {

LogCapture::LogCapture() {
    previous_ = Host::Debug::SetSink([this](Host::LogType type, std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({type, std::string(text)});
    });
}

LogCapture::~LogCapture() { Host::Debug::SetSink(std::move(previous_)); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts(Host::LogType type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.type == type) out.push_back(l.text);
    return out;
}

// Goes through Texts, which takes the lock; holding mutex_ here would deadlock.
int LogCapture::Count(Host::LogType type) const { return static_cast<int>(Texts(type).size()); }

// An empty part matches if the type has a line at all.
bool LogCapture::Has(Host::LogType type, const std::string& part) const {
    for (const auto& t : Texts(type))
        if (t.find(part) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace Testing
