#pragma once
// The UI client: the pause notice and the scene changes the Lua UI asks for.
namespace UI {

class UIClient {
public:
    // The client the launch sequence made; null before and after.
    static inline UIClient* Instance = nullptr;

    UIClient() { Instance = this; }
    virtual ~UIClient() {
        if (Instance == this) Instance = nullptr;
    }
    UIClient(const UIClient&) = delete;
    UIClient& operator=(const UIClient&) = delete;

    // The application goes to (true) or comes back from (false) the background.
    virtual void OnApplicationPause(bool /*paused*/) {}
};

}  // namespace UI
