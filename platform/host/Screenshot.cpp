/*
 * Encodes pixels held bottom row first as a PNG, to a file or to memory. Capture reads the
 * device's full area and passes it to WritePng, whose size check also covers what was read.
 */
#include "host/Screenshot.h"

#include "host/Debug.h"

#include <stb_image_write.h>

namespace Host {

bool Screenshot::WritePng(const std::string& path, int width, int height, const std::vector<Color32>& pixels) {
    // Checked before the pointer arithmetic below, which needs at least one row; the factors are
    // widened first so that the product cannot overflow an int.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Debug::LogError("Screenshot: " + std::to_string(pixels.size()) + " pixels do not make a " +
                        std::to_string(width) + "x" + std::to_string(height) + " image");
        return false;
    }
    // A negative stride from the last row stores the image top row first.
    const auto* last = reinterpret_cast<const unsigned char*>(pixels.data() + static_cast<std::size_t>(height - 1) *
                                                                                  static_cast<std::size_t>(width));
    // For 2 x 3 pixels `last` is pixel 4 and the stride -8 bytes, so rows start at pixels 4, 2 and
    // 0. The 4 channels require Color32 to be four packed bytes.
    if (!stbi_write_png(path.c_str(), width, height, 4, last, -width * 4)) {
        Debug::LogError("Screenshot: cannot write \"" + path + "\"");
        return false;
    }
    return true;
}

std::string Screenshot::EncodePng(int width, int height, const std::vector<Color32>& pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    std::string out;
    const auto* last = reinterpret_cast<const unsigned char*>(pixels.data() + static_cast<std::size_t>(height - 1) *
                                                                                  static_cast<std::size_t>(width));
    // The callback appends, so the result is right however many pieces the encoder delivers. The
    // captureless lambda gets the string through `context`.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, width, height, 4, last, -width * 4);
    return out;
}

bool Screenshot::Capture(Device& device, const std::string& path) {
    return WritePng(path, device.width(), device.height(), device.ReadPixels({0, 0, device.width(), device.height()}));
}

}  // namespace Host
