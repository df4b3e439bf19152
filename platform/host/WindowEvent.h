#pragma once
// What a window reports to the program: size changes, pointers (mouse and touch) and quit.

namespace Host {

// PointerCancel: every pointer is lifted without a release (focus lost, touch cancelled).
enum class WindowEventType { Resize, PointerDown, PointerMove, PointerUp, Quit, PointerCancel };

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int pointerId = 0;  // 0 for the mouse, 1 + finger index for touches
    float x = 0.0f;     // pixels from the bottom left
    float y = 0.0f;
    int width = 0;  // Resize: the new size in pixels
    int height = 0;
};

}  // namespace Host
