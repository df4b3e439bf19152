/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into WindowEvents. Create
 * builds subsystem, window and context in that order, and the destructor releases them in reverse.
 * width_ and height_ hold the drawable size in pixels, refreshed on resize, and pointer positions
 * are reported in those pixels from the bottom left. PollEvents also carries the program's sleep
 * setting from Screen to SDL.
 */
#include "host/SdlWindow.h"

#include "host/Screen.h"

#include <SDL.h>

namespace Host {

std::unique_ptr<SdlWindow> SdlWindow::Create(const std::string& title, int width, int height, std::string* error) {
    // Returns nullptr, which converts to an empty unique_ptr, so each failing step can release
    // what came before it and return at once.
    auto fail = [error](const std::string& why) {
        if (error) *error = why + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL cannot start video");
    // These must be set before the window is created, since SDL chooses its pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // With high DPI allowed, the drawable may have more pixels than the window has units; width
    // and height here are window units.
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("SDL cannot open a window");
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("SDL cannot make an OpenGL 3.3 core context");
    }
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    // From here the object owns both handles and its destructor frees them.
    self->window_ = window;
    self->context_ = context;
    // The size asked for may differ from the one obtained, in units and in pixels, so the real one
    // is read back.
    SDL_GL_GetDrawableSize(window, &self->width_, &self->height_);
    // Swap then waits for the display's vertical sync. A driver may refuse this, and the window is
    // returned all the same.
    SDL_GL_SetSwapInterval(1);
    return self;
}

SdlWindow::~SdlWindow() {
    // The context goes before its window, and the window before the video subsystem both depend
    // on.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::MakeCurrent() {
    // Skips the switch when the context is already current, so it can be called freely.
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

namespace {

// Keys without an entry become Other instead of being dropped, so their presses and releases are
// still reported. Both Enter keys give Return.
Key KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_TAB: return Key::Tab;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_BACKQUOTE: return Key::Backquote;
        case SDLK_F1: return Key::F1;
        default: return Key::Other;
    }
}

}  // namespace

std::vector<WindowEvent> SdlWindow::PollEvents() {
    std::vector<WindowEvent> out;
    // The program's sleep setting, applied when it changes.
    const bool neverSleep = Screen::sleepTimeout() == Screen::NeverSleep;
    // Any time-out other than NeverSleep lets the screen saver run. A new setting takes effect at
    // the next poll, not when it is set.
    if (neverSleep != screenSaverOff_) {
        screenSaverOff_ = neverSleep;
        if (neverSleep)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    SDL_Event e;
    // SDL counts window pixels from the top left; the engine from the bottom left.
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &windowWidth, &windowHeight);
    // Mouse positions come in window units: with a window 540 wide and a drawable of 1080 the
    // scale is 2, and x = 100 becomes 200. A window without size keeps the scale at 1 to avoid
    // dividing by zero.
    const float scaleX = windowWidth > 0 ? static_cast<float>(width_) / static_cast<float>(windowWidth) : 1.0f;
    const float scaleY = windowHeight > 0 ? static_cast<float>(height_) / static_cast<float>(windowHeight) : 1.0f;
    // Takes drawable pixels from the top left and flips y: with a height of 1920, y = 100 becomes
    // 1820.
    auto pointer = [&](WindowEventType type, int id, float x, float y) {
        WindowEvent w;
        w.type = type;
        w.pointerId = id;
        w.x = x;
        w.y = static_cast<float>(height_) - y;
        out.push_back(w);
    };
    // Empties the queue, so the returned list holds everything since the last poll in order of
    // arrival.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: {
                WindowEvent w;
                w.type = WindowEventType::Quit;
                out.push_back(w);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The event's own numbers are window units, so the drawable is asked for its
                    // size in pixels.
                    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width_, &height_);
                    WindowEvent w;
                    w.type = WindowEventType::Resize;
                    w.width = width_;
                    w.height = height_;
                    out.push_back(w);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Once focus is gone the release may never arrive, so the press is cancelled
                    // instead of being left held.
                    WindowEvent w;
                    w.type = WindowEventType::PointerCancel;
                    out.push_back(w);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also turns touches into mouse events; those are dropped because the finger
                // events below already report them, and a tap would otherwise count twice. Buttons
                // other than the left are ignored.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                pointer(e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::PointerDown : WindowEventType::PointerUp, 0,
                        static_cast<float>(e.button.x) * scaleX, static_cast<float>(e.button.y) * scaleY);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // Sent whether or not a button is held.
                pointer(WindowEventType::PointerMove, 0, static_cast<float>(e.motion.x) * scaleX,
                        static_cast<float>(e.motion.y) * scaleY);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                const WindowEventType type = e.type == SDL_FINGERDOWN ? WindowEventType::PointerDown
                                             : e.type == SDL_FINGERUP ? WindowEventType::PointerUp
                                                                      : WindowEventType::PointerMove;
                // Id 0 belongs to the mouse, so fingers start at 1: finger id 2345 becomes 1 + 345
                // = 346. Finger positions are fractions of the window, so they are multiplied by
                // the drawable size and not by the mouse scale.
                pointer(type, 1 + static_cast<int>(e.tfinger.fingerId % 1000), e.tfinger.x * static_cast<float>(width_),
                        e.tfinger.y * static_cast<float>(height_));
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                WindowEvent w;
                w.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
                // Uses the key's meaning in the current layout, not its place on the keyboard. A
                // held key repeats as further KeyDown events.
                w.key = KeyOf(e.key.keysym.sym);
                out.push_back(w);
                break;
            }
            case SDL_TEXTINPUT: {
                WindowEvent w;
                w.type = WindowEventType::Text;
                // Typed characters come from here as UTF-8 with layout and shift already applied;
                // key events are for control keys.
                w.text = e.text.text;
                out.push_back(w);
                break;
            }
            default: break;
        }
    }
    return out;
}

}  // namespace Host
