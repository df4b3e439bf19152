/*
 * Imitates a window and its pixels in memory: queued events come out of PollEvents, and pixel
 * reads are answered from the stored clear colour.
 */
#include "host/NullDevice.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Host {

NullDevice::NullDevice(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("device of non-positive size");
    SetRecording(true);
}

std::vector<WindowEvent> NullDevice::PollEvents() {
    std::vector<WindowEvent> out;
    out.swap(events_);
    // The reported size changes here, not when the event is queued. A resize with a zero or
    // negative side is still returned but leaves the size alone.
    for (const WindowEvent& e : out)
        if (e.type == WindowEventType::Resize && e.width > 0 && e.height > 0) {
            width_ = e.width;
            height_ = e.height;
        }
    return out;
}

std::vector<Color32> NullDevice::DoReadPixels(const RectInt& rect) {
    // A channel of 0.5 becomes 127.5 and rounds to 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const Color32 c{byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a)};
    return std::vector<Color32>(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height), c);
}

}  // namespace Host
