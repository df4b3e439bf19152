#pragma once
// A device that draws nothing and records every call (recording is on from the start). Reading
// pixels gives the last clear colour everywhere, since nothing else is ever drawn.
#include "host/Device.h"

namespace Host {

class NullDevice final : public Device {
public:
    NullDevice(int width = 1080, int height = 1920);

    int width() const override { return width_; }
    int height() const override { return height_; }
    const char* backendName() const override { return "null"; }
    // Events the next PollEvents returns, for tests of input handling.
    void QueueEvent(const WindowEvent& event) { events_.push_back(event); }
    std::vector<WindowEvent> PollEvents() override;

protected:
    void DoClear(const Color& color) override { clear_ = color; }
    void DoSetViewport(const RectInt&) override {}
    void DoSetViewProjection(const Matrix4x4&) override {}
    void DoDraw(const Mesh&, int, const Material&, std::span<const Matrix4x4>, int,
                const MaterialPropertyBlock*) override {}
    void DoPresent() override {}
    std::vector<Color32> DoReadPixels(const RectInt& rect) override;

private:
    int width_;
    int height_;
    Color clear_{0, 0, 0, 0};
    std::vector<WindowEvent> events_;
};

}  // namespace Host
