#pragma once
// The in-game log viewer: the engine log's lines with their levels, filtered by level and by text,
// a command line, and an information panel filled by a provider. Created once when the launcher asks
// for it; drawn by the debug GUI while open. Lines may arrive from any thread.
#include "host/Debug.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DebugGui {

struct LogEntry {
    Host::LogType type = Host::LogType::Log;
    std::string text;
};

class LogViewer {
public:
    using CommandHandler = std::function<void(const std::string&)>;
    using ActivateHandler = std::function<void()>;
    using InfoEntries = std::vector<std::pair<std::string, std::string>>;
    using InfoProvider = std::function<InfoEntries()>;

    // The name the viewer's scene object carries.
    static constexpr const char* kObjectName = "Reporter";
    static constexpr std::size_t kMaxLines = 2000;

    // The viewer of the process, or null when the launcher did not ask for one.
    static LogViewer* Find();
    // Makes the viewer (once; later calls answer the same one): from now on it keeps the log's lines
    // and the debug GUI draws it while it is open. It starts closed.
    static LogViewer& Create();
    // Removes the viewer; the log's lines go on to the sinks before it.
    static void Destroy();

    ~LogViewer();
    LogViewer(const LogViewer&) = delete;
    LogViewer& operator=(const LogViewer&) = delete;

    void SetCommandHandler(CommandHandler handler) { onCommand_ = std::move(handler); }
    void SetActivateHandler(ActivateHandler handler) { onActivate_ = std::move(handler); }
    void SetExtraInfoProvider(InfoProvider provider) { extraInfo_ = std::move(provider); }

    void Append(Host::LogType type, std::string_view text);
    // The kept lines that pass the level switches and contain the filter text (ignoring ASCII case).
    std::vector<LogEntry> VisibleLines() const;
    std::size_t Count(Host::LogType type) const;
    void Clear();

    bool IsOpen() const { return open_; }
    // Opening tells the activation handler.
    void SetOpen(bool open);
    void Toggle() { SetOpen(!open_); }

    void SetShown(Host::LogType type, bool shown) { shown_[static_cast<int>(type)] = shown; }
    void SetFilter(std::string text) { filter_ = std::move(text); }

    // Runs a command line as if typed and entered: echoed to the log, then handed to the command
    // handler. Blank lines are ignored.
    void Submit(const std::string& line);
    // What the information panel shows: the provider's entries, or none.
    InfoEntries ExtraInfo() const;

    // The viewer's window, inside a debug GUI frame.
    void Draw();

private:
    LogViewer() = default;

    mutable std::mutex mutex_;
    std::deque<LogEntry> lines_;
    std::size_t counts_[3] = {0, 0, 0};
    bool shown_[3] = {true, true, true};
    std::string filter_;
    bool open_ = false;
    CommandHandler onCommand_;
    ActivateHandler onActivate_;
    InfoProvider extraInfo_;
    int panelId_ = 0;
    // The window's editable texts and the information shown, refreshed about once a second.
    std::string commandText_;
    std::string filterText_;
    InfoEntries info_;
    double infoTime_ = -10;
    bool scrollToEnd_ = true;
    bool focusCommand_ = false;
};

}  // namespace DebugGui
