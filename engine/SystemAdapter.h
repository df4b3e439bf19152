#pragma once
// The device settings of the start-up: frame rate, the asset upload budget, and a screen that does
// not sleep while the game runs. Main thread only.
namespace Engine {

class SystemAdapter {
public:
    static constexpr int S_FRAMERATE_HIGH = 60;
    static constexpr int S_FRAMERATE_NORMAL = 30;  // declared lower rate; nothing applies it
    static constexpr int S_ASYNCUPLOADTIMESLICE_NORMAL = 3;
    static constexpr int S_ASYNCUPLOADTIMESLICE_HIGH = 12;
    static constexpr int S_ASYNCUPLOADBUFFERSIZE_NORMAL = 32;

    // Frame rate 60, upload slice 3 ms, upload buffer 32 MB, the screen never sleeps.
    static void InitSystemInfo();
    // The larger upload slice while the start-up loads.
    static void EnableHighLoadingMode(bool enable);
    // The screen's sleep goes back to the system's setting.
    static void DisposeSystemInfo();
    // How many times InitSystemInfo ran in this process.
    static int InitCount() { return initCount_; }

private:
    inline static int initCount_ = 0;
};

}  // namespace Engine
