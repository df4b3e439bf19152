/*
 * Keeps one Dear ImGui context, feeds it window input and runs the registered panels once per
 * frame. Feed sorts incoming events: some are queued for ImGui, some go back to the caller, and
 * the log viewer's toggle keys are used up on the spot. Frame makes the context if needed, sets
 * the display size, applies the queued input, calls the panels and renders through OpenGL when the
 * device is a GL one. Panels record item rectangles with NoteLastItem, and FindItem answers from
 * the latest frame that ran. Since the context is made lazily, Shutdown may be followed by another
 * Frame.
 */
#include "imgui/Overlay.h"

#include "host/Debug.h"
#include "imgui/LogViewer.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace DebugGui {
namespace {

// The Chinese labels of the panels; the font atlas holds these and ASCII only, so it stays small.
constexpr const char* kPanelTexts = "回滚中...回放中,请不要操作...暴击110";

int KeyIndex(Host::Key key) { return static_cast<int>(key); }

}  // namespace

Overlay& Overlay::Instance() {
    // Never destroyed: panels owned by other statics remove themselves during exit.
    static Overlay* overlay = new Overlay();
    return *overlay;
}

int Overlay::AddPanel(Panel panel) {
    // Ids count up from 1 and are not handed out again, so removing with an old id cannot hit a
    // newer panel.
    const int id = nextId_++;
    panels_.emplace(id, std::move(panel));
    return id;
}

void Overlay::RemovePanel(int id) { panels_.erase(id); }

void Overlay::EnsureContext() {
    if (context_) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written beside the program
    io.LogFilename = nullptr;
    io.KeyMap[ImGuiKey_Enter] = KeyIndex(Host::Key::Return);
    io.KeyMap[ImGuiKey_KeyPadEnter] = KeyIndex(Host::Key::Return);
    io.KeyMap[ImGuiKey_Backspace] = KeyIndex(Host::Key::Backspace);
    io.KeyMap[ImGuiKey_Delete] = KeyIndex(Host::Key::Delete);
    io.KeyMap[ImGuiKey_Tab] = KeyIndex(Host::Key::Tab);
    io.KeyMap[ImGuiKey_Escape] = KeyIndex(Host::Key::Escape);
    io.KeyMap[ImGuiKey_LeftArrow] = KeyIndex(Host::Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = KeyIndex(Host::Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = KeyIndex(Host::Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = KeyIndex(Host::Key::Down);
    io.KeyMap[ImGuiKey_Home] = KeyIndex(Host::Key::Home);
    io.KeyMap[ImGuiKey_End] = KeyIndex(Host::Key::End);

    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(kPanelTexts);
    static ImVector<ImWchar> ranges;  // the atlas reads the ranges when it is built, after this call
    // The list survives a Shutdown and BuildRanges appends to it, so without the clear a second
    // context would get the old ranges and their terminator in front.
    ranges.clear();
    builder.BuildRanges(&ranges);
    const bool haveFont = std::filesystem::exists(DEBUG_GUI_FONT_FILE);
    if (!haveFont) Host::Debug::LogWarning("Debug GUI: no CJK font at " DEBUG_GUI_FONT_FILE "; labels in ASCII only");
    for (int size : {20, 34}) {
        ImFontConfig config;
        config.SizePixels = static_cast<float>(size);
        ImFont* font =
            haveFont ? io.Fonts->AddFontFromFileTTF(DEBUG_GUI_FONT_FILE, static_cast<float>(size), &config, ranges.Data)
                     : io.Fonts->AddFontDefault(&config);
        fonts_[size] = font;
    }
    io.Fonts->Build();
    context_ = true;
}

ImFont* Overlay::FontOfSize(float size) const {
    if (fonts_.empty()) return nullptr;
    auto best = fonts_.begin();
    // The comparison is strict and the map runs from small to large, so on a tie the smaller font
    // wins: 27 is 7 away from both 20 and 34 and gets 20.
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
        if (std::abs(static_cast<float>(it->first) - size) < std::abs(static_cast<float>(best->first) - size))
            best = it;
    return best->second;
}

std::vector<Host::WindowEvent> Overlay::Feed(const std::vector<Host::WindowEvent>& events) {
    std::vector<Host::WindowEvent> left;
    const bool capturing = context_ && HasPanels();
    // Read once for the whole batch: WantCaptureMouse is what ImGui settled in its last frame.
    // context_ is tested first because GetIO needs a context.
    const bool wantsMouse = capturing && ImGui::GetIO().WantCaptureMouse;
    for (const Host::WindowEvent& event : events) {
        switch (event.type) {
            case Host::WindowEventType::KeyDown:
                if (event.key == Host::Key::F1 || event.key == Host::Key::Backquote) {
                    if (LogViewer* viewer = LogViewer::Find()) {
                        viewer->Toggle();
                        // A Text event with the typed character may follow this key press and
                        // would land in the viewer's command line; F1 types nothing, so it resets
                        // the flag.
                        dropBackquoteText_ = event.key == Host::Key::Backquote;
                        break;
                    }
                }
                pending_.push_back(event);
                break;
            case Host::WindowEventType::KeyUp: pending_.push_back(event); break;
            case Host::WindowEventType::Text:
                if (dropBackquoteText_ && event.text == "`") {
                    dropBackquoteText_ = false;
                    break;
                }
                pending_.push_back(event);
                break;
            case Host::WindowEventType::PointerDown:
            case Host::WindowEventType::PointerMove:
            case Host::WindowEventType::PointerUp:
                // ImGui gets a single mouse here, so only pointer 0 is queued for it; the other
                // pointers still go to the game or are withheld by the test below.
                if (event.pointerId == 0) pending_.push_back(event);
                // A press that starts over a panel belongs to the panel, and so does the rest of it.
                if (!wantsMouse) left.push_back(event);
                break;
            default: left.push_back(event); break;
        }
    }
    return left;
}

void Overlay::ApplyPending() {
    ImGuiIO& io = ImGui::GetIO();
    // ImGui reads the button and key states once per frame: a press and its release in the same frame
    // would be lost, so a change of state ends this frame's events and the rest wait for the next one.
    while (!pending_.empty()) {
        const Host::WindowEvent event = pending_.front();
        bool changed = false;
        switch (event.type) {
            case Host::WindowEventType::PointerDown:
            case Host::WindowEventType::PointerUp:
            case Host::WindowEventType::PointerMove: {
                // Event heights count from the bottom and ImGui's from the top: on a display 720
                // high, y 700 becomes 20. Frame has to set DisplaySize before this runs.
                io.MousePos = {event.x, io.DisplaySize.y - event.y};
                const bool down = event.type == Host::WindowEventType::PointerDown ||
                                  (event.type == Host::WindowEventType::PointerMove && io.MouseDown[0]);
                changed = down != io.MouseDown[0];
                io.MouseDown[0] = down;
                break;
            }
            case Host::WindowEventType::KeyDown:
            case Host::WindowEventType::KeyUp: {
                const int index = KeyIndex(event.key);
                const bool down = event.type == Host::WindowEventType::KeyDown;
                changed = io.KeysDown[index] != down;
                io.KeysDown[index] = down;
                break;
            }
            case Host::WindowEventType::Text: io.AddInputCharactersUTF8(event.text.c_str()); break;
            default: break;
        }
        pending_.pop_front();
        if (changed) break;
    }
}

void Overlay::Frame(Host::Device& device, float deltaSeconds) {
    drewWithGl_ = false;
    if (panels_.empty()) return;
    EnsureContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(device.width()), static_cast<float>(device.height())};
    // ImGui needs a positive time step between frames, so a zero or negative delta becomes a
    // sixtieth of a second.
    io.DeltaTime = deltaSeconds > 0 ? deltaSeconds : 1.0f / 60.0f;
    const bool gl = std::strcmp(device.backendName(), "gl33") == 0;
    if (gl && !glReady_) glReady_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (gl && glReady_) {
        ImGui_ImplOpenGL3_NewFrame();
    } else if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    // Runs after DisplaySize is set, which the pointer flip uses, and before NewFrame, which turns
    // the input into clicks and key presses.
    ApplyPending();
    items_.clear();
    ImGui::NewFrame();
    // A panel may remove itself or add another while it draws.
    const auto panels = panels_;
    // The copy keeps a panel's function alive while it runs, even if it removes itself. The count
    // test skips a panel that an earlier one removed, and a newly added one waits for the next
    // frame.
    for (const auto& [id, panel] : panels)
        if (panels_.count(id)) panel();
    ImGui::Render();
    if (gl && glReady_) {
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        drewWithGl_ = true;
    }
}

void Overlay::NoteLastItem(const std::string& label) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    items_[label] = {min.x, min.y, max.x - min.x, max.y - min.y};
}

std::optional<Overlay::ItemRect> Overlay::FindItem(const std::string& label) const {
    const auto it = items_.find(label);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void Overlay::Shutdown() {
    if (!context_) return;
    // The GL backend is shut down while its context still exists. The fonts belong to the
    // context's atlas, so their pointers are dropped with it; the panels stay registered.
    if (glReady_) ImGui_ImplOpenGL3_Shutdown();
    glReady_ = false;
    ImGui::DestroyContext();
    context_ = false;
    fonts_.clear();
    pending_.clear();
}

}  // namespace DebugGui
