#pragma once
// The system clipboard's text: the window system's while a window is open, else a clipboard of
// this process (headless runs have no window system to share it with). Main thread only.
#include <string>

namespace Host {

class Clipboard {
public:
    static void SetText(const std::string& text);
    static std::string GetText();
};

}  // namespace Host
