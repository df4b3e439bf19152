#pragma once
// What a window reports to the program: size changes, pointers (mouse and touch), keys, typed text
// and quit.
#include <string>

namespace Host {

// PointerCancel: every pointer is lifted without a release (focus lost, touch cancelled).
enum class WindowEventType { Resize, PointerDown, PointerMove, PointerUp, Quit, PointerCancel, KeyDown, KeyUp, Text };

// The keys the program reads; other keys arrive as Other.
enum class Key { Other, Return, Backspace, Delete, Tab, Escape, Left, Right, Up, Down, Home, End, Backquote, F1 };

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int pointerId = 0;  // 0 for the mouse, 1 + finger index for touches
    float x = 0.0f;     // pixels from the bottom left
    float y = 0.0f;
    int width = 0;  // Resize: the new size in pixels
    int height = 0;
    Key key = Key::Other;  // KeyDown, KeyUp
    std::string text;      // Text: what was typed, UTF-8
};

}  // namespace Host
