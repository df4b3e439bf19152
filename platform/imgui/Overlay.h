#pragma once
// The debug GUI over the scene: one Dear ImGui context fed from the window's events and drawn over
// the device's back buffer after the UI. Panels (the log viewer, the sandbox panels) add a function
// that is called inside every frame. Main thread only.
#include "host/Device.h"
#include "host/WindowEvent.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ImFont;

namespace DebugGui {

class Overlay {
public:
    using Panel = std::function<void()>;

    static Overlay& Instance();

    // The panel is drawn in every frame from now on; the id removes it.
    int AddPanel(Panel panel);
    void RemovePanel(int id);
    bool HasPanels() const { return !panels_.empty(); }

    // Takes the window's events: keys and typed text, and the pointer events while the debug GUI is
    // under the pointer. Returns the events left for the game. F1 and the backquote key open and
    // close the log viewer when there is one.
    std::vector<Host::WindowEvent> Feed(const std::vector<Host::WindowEvent>& events);

    // One frame of every panel at the device's size, drawn over its back buffer on a GL device (a
    // null device builds the frame without drawing it). Nothing happens while there is no panel.
    void Frame(Host::Device& device, float deltaSeconds);

    // The label font at a size (34 and the log viewer's 20 are built; others fall back to the nearest).
    ImFont* FontOfSize(float size) const;

    // Where the last frame drew a labelled item (a button), in window pixels from the top left: panels
    // note their buttons after drawing them, so that a driver (a test, a script) can press them.
    struct ItemRect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    void NoteLastItem(const std::string& label);
    std::optional<ItemRect> FindItem(const std::string& label) const;

    // Frees the context and the GL objects; the next frame makes them again.
    void Shutdown();

    // Whether the last frame was drawn through GL (for tests).
    bool drewWithGl() const { return drewWithGl_; }

private:
    Overlay() = default;
    void EnsureContext();
    void ApplyPending();

    bool context_ = false;
    bool glReady_ = false;
    bool drewWithGl_ = false;
    bool dropBackquoteText_ = false;
    std::deque<Host::WindowEvent> pending_;
    std::map<int, Panel> panels_;
    int nextId_ = 1;
    std::map<int, ImFont*> fonts_;
    std::map<std::string, ItemRect> items_;
    float pointerY_ = 0;  // last pointer height in window pixels from the top
};

}  // namespace DebugGui
