#pragma once
// The size in pixels of what the program draws on: the program sets it from its device; 1080 x 1920
// (the design size) until then; and whether the screen may sleep while the program runs. Main thread only.
namespace Host {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Sleep time-outs as the engine names them: never sleep, or the system's own setting.
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
    static int sleepTimeout() { return sleepTimeout_; }
    // A window applies it to its display (the screen saver held off while NeverSleep).
    static void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }

private:
    inline static int sleepTimeout_ = SystemSetting;
    inline static int width_ = 1080;
    inline static int height_ = 1920;
};

}  // namespace Host
