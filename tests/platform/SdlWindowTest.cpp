/*
 * Opens a real window and draws in it, then checks the offscreen device that a run gets when there
 * is no display. The first test is skipped without a display; the second makes that state itself
 * by hiding both display variables before it creates the device. Both clear to one colour and read
 * a pixel back to show that drawing works.
 */
#include "host/SdlWindow.h"

#include "common/LogCapture.h"
#include "host/GlDevice.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace Host;

// Hides an environment variable for the life of the guard.
class HiddenVariable {
public:
    // Copies the value before unsetting, as the pointer from getenv need not stay valid
    // afterwards. The name is kept as a pointer and must outlive the guard, as a literal does.
    explicit HiddenVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) previous_ = value;
        ::unsetenv(name);
    }
    ~HiddenVariable() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
    }
    HiddenVariable(const HiddenVariable&) = delete;
    HiddenVariable& operator=(const HiddenVariable&) = delete;

private:
    const char* name_;
    // Empty when the variable was not set, which differs from set to "": the first stays unset,
    // the second is restored.
    std::optional<std::string> previous_;
};

// Needs a display; the offscreen tests cover the drawing itself.
TEST(SdlWindowTest, WindowDrawsAndReportsItsSize) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display to open a window on";
    std::string why;
    auto window = SdlWindow::Create("test", 64, 48, &why);
    ASSERT_TRUE(window) << why;
    GlDevice device(std::move(window));
    EXPECT_EQ(device.width(), 64);
    EXPECT_EQ(device.height(), 48);
    EXPECT_EQ(device.safeArea(), (RectInt{0, 0, 64, 48}));
    device.Clear({1, 0, 0, 1});
    EXPECT_EQ(device.ReadPixels({10, 10, 1, 1}).at(0), (Color32{255, 0, 0, 255}));
    device.Present();
    for (const WindowEvent& e : device.PollEvents()) EXPECT_NE(e.type, WindowEventType::Quit);
}

TEST(SdlWindowTest, RunDeviceFallsBackToOffscreenWithoutADisplay) {
    const HiddenVariable x11("DISPLAY");
    const HiddenVariable wayland("WAYLAND_DISPLAY");
    // Capture starts before the device is created, since the warning is logged during creation.
    const Testing::LogCapture log;
    std::unique_ptr<Device> device;
    try {
        device = Device::CreateForRun(false, 32, 16);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "EGL cannot create a GL 3.3 context: " << e.what();
    }
    EXPECT_STREQ(device->backendName(), "gl33");
    EXPECT_TRUE(log.Has(LogType::Warning, "No display; drawing offscreen"));
    EXPECT_EQ(device->width(), 32);
    device->Clear({0, 0, 1, 1});
    EXPECT_EQ(device->ReadPixels({31, 15, 1, 1}).at(0), (Color32{0, 0, 255, 255}));
}

}  // namespace
