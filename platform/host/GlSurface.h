#pragma once
// Where a GL device draws: a context it makes current and the framebuffer it draws into.
#include "host/RectInt.h"
#include "host/WindowEvent.h"

#include <vector>

namespace Host {

class GlSurface {
public:
    virtual ~GlSurface() = default;
    virtual void MakeCurrent() = 0;
    virtual unsigned framebuffer() const = 0;  // 0 for a window's own back buffer
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void Swap() = 0;
    // Events since the last call; offscreen surfaces have none.
    virtual std::vector<WindowEvent> PollEvents() { return {}; }
    virtual RectInt safeArea() const { return {0, 0, width(), height()}; }
};

}  // namespace Host
