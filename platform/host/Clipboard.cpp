#include "host/Clipboard.h"

#include <SDL.h>

namespace Host {
namespace {

std::string& Local() {
    static std::string text;
    return text;
}

bool HasWindowSystem() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void Clipboard::SetText(const std::string& text) {
    Local() = text;
    if (HasWindowSystem()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::GetText() {
    if (!HasWindowSystem()) return Local();
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    // An empty answer may be a window system that refused: the text set here is kept.
    return result.empty() ? Local() : result;
}

}  // namespace Host
