#pragma once
// A player's window: SDL2 with an OpenGL 3.3 core context, reporting resize, pointer and quit.
#include "host/GlSurface.h"

#include <memory>
#include <string>

namespace Host {

class SdlWindow final : public GlSurface {
public:
    // Null, with the reason in `error`, when no window can open (no display, no GL 3.3).
    static std::unique_ptr<SdlWindow> Create(const std::string& title, int width, int height,
                                             std::string* error = nullptr);
    ~SdlWindow() override;

    void MakeCurrent() override;
    unsigned framebuffer() const override { return 0; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Swap() override;
    std::vector<WindowEvent> PollEvents() override;

private:
    SdlWindow() = default;

    void* window_ = nullptr;
    void* context_ = nullptr;
    bool screenSaverOff_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace Host
