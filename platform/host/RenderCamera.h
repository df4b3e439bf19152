#pragma once
// What a device draws a view with: an orthographic camera looking along +z (left-handed, y up),
// with culling layers, a viewport, a depth among the cameras (higher draws later: the UI camera
// last) and command buffers run before its transparent pass. A scene camera (Host::Camera) holds
// one; so may a test or a tool.
#include "host/CommandBuffer.h"
#include "host/Math.h"
#include "host/Matrix4x4.h"
#include "host/RectInt.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Host {

enum class CameraEvent { BeforeForwardAlpha };

class RenderCamera {
public:
    Vector3 position{0.0f, 0.0f, -10.0f};
    float orthographicSize = 5.0f;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect rect;
    float depth = 0.0f;
    std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit n draws layer n
    bool clearColor = true;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};

    // The pixel rectangle of the viewport on a target of that size.
    RectInt PixelRect(int targetWidth, int targetHeight) const;
    Matrix4x4 ViewProjection(int targetWidth, int targetHeight) const;
    // Pixels from the bottom left of the target; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world, int targetWidth, int targetHeight) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen, int targetWidth, int targetHeight) const;

    // Adding a buffer twice runs it twice, as the engine does; removing takes out every entry.
    // A buffer destroyed while attached drops out by itself.
    void AddCommandBuffer(CameraEvent event, const CommandBuffer* buffer);
    void RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer);
    void RemoveAllCommandBuffers() { beforeTransparent_.clear(); }
    // The attached buffers that still exist, in the order they were added.
    template <class F>
    void ForEachCommandBuffer(CameraEvent, F&& f) const {
        for (const auto& reference : beforeTransparent_)
            if (const auto buffer = reference.lock()) f(*buffer);
    }
    int CommandBufferCount(CameraEvent event) const;

private:
    std::vector<std::weak_ptr<const CommandBuffer>> beforeTransparent_;
};

}  // namespace Host
