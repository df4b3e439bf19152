/*
 * Collects log lines through a sink hooked into Host::Debug and shows them in an ImGui window with
 * filters, a command line and an info table. Create makes the one viewer, chains its sink ahead of
 * the previous one and registers Draw as an overlay panel; Destroy removes the panel but leaves
 * the sink in the chain. Append and the readers of lines_ share mutex_, and drawing works on
 * copies taken under it. Commands typed in the window go through Submit to a callback.
 */
#include "imgui/LogViewer.h"

#include "imgui/Overlay.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace DebugGui {
namespace {

std::unique_ptr<LogViewer>& Slot() {
    static std::unique_ptr<LogViewer> viewer;
    return viewer;
}

// The viewer the log's lines go to; the sink reads it, so a viewer that goes leaves the sink harmless
// (sinks installed after it may hold it, so it is never taken out of the chain).
std::atomic<LogViewer*>& Receiver() {
    static std::atomic<LogViewer*> receiver{nullptr};
    return receiver;
}

struct Forward {
    std::mutex mutex;
    Host::Debug::Sink previous;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty part matches everything. Case is folded for A to Z only, so other bytes must match
// exactly.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

// ImGui edits a fixed buffer; the texts grow it as the user types.
int GrowString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        // Resizing may move the string's storage, so Buf has to be pointed at the new place before
        // ImGui goes on writing.
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool InputString(const char* label, std::string& text, ImGuiInputTextFlags flags = 0) {
    return ImGui::InputText(label, text.data(), text.capacity() + 1, flags | ImGuiInputTextFlags_CallbackResize,
                            GrowString, &text);
}

ImVec4 ColourOf(Host::LogType type) {
    switch (type) {
        case Host::LogType::Error: return {1.0f, 0.35f, 0.35f, 1.0f};
        case Host::LogType::Warning: return {1.0f, 0.85f, 0.3f, 1.0f};
        default: return {0.9f, 0.9f, 0.9f, 1.0f};
    }
}

}  // namespace

LogViewer* LogViewer::Find() { return Slot().get(); }

LogViewer& LogViewer::Create() {
    if (Slot()) return *Slot();
    Slot().reset(new LogViewer());
    LogViewer* viewer = Slot().get();
    Receiver() = viewer;
    // Each viewer hooks a sink of its own; an older one still in the chain only passes lines on.
    static std::atomic<std::uint64_t> generation{0};
    // After Destroy and a second Create both sinks are in the chain; the first holds 1 while
    // generation is 2, so it skips Append and each line is stored once.
    const std::uint64_t mine = ++generation;
    auto forward = std::make_shared<Forward>();
    // Held until previous is set: a line logged from another thread in between waits in the sink
    // instead of finding previous empty and going to WriteDefault.
    std::lock_guard<std::mutex> lock(forward->mutex);
    forward->previous = Host::Debug::SetSink([forward, mine](Host::LogType type, std::string_view text) {
        if (generation.load() == mine)
            if (LogViewer* receiver = Receiver().load()) receiver->Append(type, text);
        std::lock_guard<std::mutex> hold(forward->mutex);
        if (forward->previous)
            forward->previous(type, text);
        else
            Host::Debug::WriteDefault(type, text);
    });
    viewer->panelId_ = Overlay::Instance().AddPanel([viewer] { viewer->Draw(); });
    return *viewer;
}

void LogViewer::Destroy() { Slot().reset(); }

LogViewer::~LogViewer() {
    // compare_exchange_strong overwrites its first argument on failure, so it gets a copy of this.
    // The receiver is cleared only if it still is this viewer.
    LogViewer* self = this;
    Receiver().compare_exchange_strong(self, nullptr);
    Overlay::Instance().RemovePanel(panelId_);
}

void LogViewer::Append(Host::LogType type, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // VisibleLines and Count clamp the same way, so a type outside 0 to 2 is counted, shown and
    // removed under one index.
    const int index = std::clamp(static_cast<int>(type), 0, 2);
    lines_.push_back({type, std::string(text)});
    ++counts_[index];
    // One line is added per call, so dropping one is enough to hold the limit. The counts follow
    // the lines kept, not all lines ever logged.
    if (lines_.size() > kMaxLines) {
        --counts_[std::clamp(static_cast<int>(lines_.front().type), 0, 2)];
        lines_.pop_front();
    }
}

std::vector<LogEntry> LogViewer::VisibleLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LogEntry> out;
    for (const LogEntry& entry : lines_)
        if (shown_[std::clamp(static_cast<int>(entry.type), 0, 2)] && ContainsIgnoringCase(entry.text, filter_))
            out.push_back(entry);
    return out;
}

std::size_t LogViewer::Count(Host::LogType type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_[std::clamp(static_cast<int>(type), 0, 2)];
}

void LogViewer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
}

void LogViewer::SetOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    if (open) {
        focusCommand_ = true;
        scrollToEnd_ = true;
        // Makes the info due at the next draw: at time 0.2 the age is 10.2, over the one second
        // Draw waits between refreshes.
        infoTime_ = -10;
        if (onActivate_) onActivate_();
    }
}

void LogViewer::Submit(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    // Logged before the callback runs, so the echo stands above whatever the command logs.
    Host::Debug::Log("> " + line);
    scrollToEnd_ = true;
    if (onCommand_) onCommand_(line);
}

LogViewer::InfoEntries LogViewer::ExtraInfo() const { return extraInfo_ ? extraInfo_() : InfoEntries{}; }

void LogViewer::Draw() {
    if (!open_) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always);
    ImGui::SetNextWindowSize({viewport->WorkSize.x, viewport->WorkSize.y * 0.6f}, ImGuiCond_Always);
    ImGui::PushFont(Overlay::Instance().FontOfSize(20));
    bool open = true;
    if (ImGui::Begin("Log", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove)) {
        if (ImGui::BeginTabBar("tabs")) {
            if (ImGui::BeginTabItem("Log")) {
                static constexpr const char* kNames[3] = {"Log", "Warning", "Error"};
                for (int i = 0; i < 3; ++i) {
                    const std::string label = std::string(kNames[i]) + " (" +
                                              std::to_string(Count(static_cast<Host::LogType>(i))) + ")##level" +
                                              std::to_string(i);
                    ImGui::Checkbox(label.c_str(), &shown_[i]);
                    ImGui::SameLine();
                }
                if (ImGui::Button("Clear")) Clear();
                ImGui::SameLine();
                ImGui::SetNextItemWidth(-1);
                if (InputString("##filter", filterText_)) SetFilter(filterText_);
                const float commandHeight = ImGui::GetFrameHeightWithSpacing();
                // The negative height leaves one row free below the lines for the command box.
                // EndChild is due whatever BeginChild returns, unlike EndTabBar, EndTabItem and
                // EndTable.
                if (ImGui::BeginChild("lines", {0, -commandHeight}, true)) {
                    for (const LogEntry& entry : VisibleLines()) {
                        ImGui::PushStyleColor(ImGuiCol_Text, ColourOf(entry.type));
                        ImGui::TextUnformatted(entry.text.c_str(), entry.text.c_str() + entry.text.size());
                        ImGui::PopStyleColor();
                    }
                    // Applies to the last line drawn, so it has to follow the loop. It is done
                    // once per request, which leaves the user free to scroll back.
                    if (scrollToEnd_) ImGui::SetScrollHereY(1.0f);
                    scrollToEnd_ = false;
                }
                ImGui::EndChild();
                ImGui::SetNextItemWidth(-1);
                // Acts on the next widget, so it stands before the command box; the -1 below means
                // the box just drawn and keeps the focus there after Enter.
                if (focusCommand_) ImGui::SetKeyboardFocusHere();
                focusCommand_ = false;
                if (InputString("##command", commandText_, ImGuiInputTextFlags_EnterReturnsTrue)) {
                    const std::string line = commandText_;
                    commandText_.clear();
                    ImGui::SetKeyboardFocusHere(-1);
                    Submit(line);
                }
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Info")) {
                const double now = ImGui::GetTime();
                // ExtraInfo is asked about once a second and only while this tab is drawn; info_
                // serves the frames between.
                if (now - infoTime_ >= 1.0) {
                    info_ = ExtraInfo();
                    infoTime_ = now;
                }
                if (ImGui::BeginTable("info", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders)) {
                    for (const auto& [key, value] : info_) {
                        ImGui::TableNextRow();
                        ImGui::TableSetColumnIndex(0);
                        ImGui::TextUnformatted(key.c_str());
                        ImGui::TableSetColumnIndex(1);
                        // Passed as an argument, so a percent sign in a value is not read as a
                        // format.
                        ImGui::TextWrapped("%s", value.c_str());
                    }
                    ImGui::EndTable();
                }
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
    ImGui::PopFont();
    // The close button only clears the local flag; the viewer closes here, once the frame's Begin
    // and End are paired.
    if (!open) SetOpen(false);
}

}  // namespace DebugGui
