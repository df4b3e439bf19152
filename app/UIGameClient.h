#pragma once
// The game's UI client: hands the pause notice to the Lua UI and restarts on its request.
#include "app/UIClient.h"

namespace UI {

class UIGameClient : public UIClient {
public:
    void OnApplicationPause(bool paused) override;
    // Exported to Lua: restarts the start-up sequence without a callback.
    static void ReStartUp();

    // The Lua client has run its start.
    bool luaInitialised = false;
};

}  // namespace UI
