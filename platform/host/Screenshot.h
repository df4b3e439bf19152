#pragma once
// Writes what a device has drawn to a PNG file (top row first, as images are stored).
#include "host/Device.h"

#include <string>

namespace Host {

class Screenshot {
public:
    // Reads the whole back buffer and writes it; false (and an error logged) when the file cannot
    // be written. Call before Present: a window's back buffer is undefined after the swap.
    static bool Capture(Device& device, const std::string& path);
    // Writes pixels given bottom row first.
    static bool WritePng(const std::string& path, int width, int height, const std::vector<Color32>& pixels);
    // The PNG bytes of pixels given bottom row first; empty when the size does not match.
    static std::string EncodePng(int width, int height, const std::vector<Color32>& pixels);
};

}  // namespace Host
