#pragma once
// The device and session queries the Lua UI makes of the program.
namespace UI {

class UIInterface {
public:
    // The game instance's measured frame rate and ping; 0 while there is no game instance (a query
    // never creates one).
    static int GetFPS();
    static int GetPing();
};

}  // namespace UI
