#pragma once
// An offscreen GL 3.3 core context on EGL's surfaceless platform (no display needed), drawing into
// a framebuffer of its own with an RGBA8 colour buffer.
#include "host/GlSurface.h"

#include <memory>
#include <string>

namespace Host {

class EglContext final : public GlSurface {
public:
    // Null, with the reason in `error`, when EGL cannot make such a context on this machine.
    static std::unique_ptr<EglContext> Create(int width, int height, std::string* error = nullptr);
    ~EglContext() override;

    void MakeCurrent() override;
    unsigned framebuffer() const override { return framebuffer_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Swap() override;

private:
    EglContext() = default;

    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace Host
