/*
 * Turns a camera's fractional viewport and orthographic size into a pixel rectangle, a clip matrix
 * and point conversions, and keeps the attached command buffers. The matrix and both conversions
 * derive their width from the same PixelRect and aspect, so they agree only when given the same
 * target size.
 */
#include "host/RenderCamera.h"

#include <algorithm>
#include <cmath>

namespace Host {

RectInt RenderCamera::PixelRect(int w, int h) const {
    // Edges are rounded, not sizes, so neighbouring viewports meet without a gap or overlap. On a
    // target 101 wide, x 0 with width 0.5 gives 0..51, and x 0.5 with width 0.5 gives 51..101.
    const int x0 = static_cast<int>(std::lround(std::clamp(rect.x, 0.0f, 1.0f) * static_cast<float>(w)));
    const int y0 = static_cast<int>(std::lround(std::clamp(rect.y, 0.0f, 1.0f) * static_cast<float>(h)));
    const int x1 = static_cast<int>(std::lround(std::clamp(rect.x + rect.width, 0.0f, 1.0f) * static_cast<float>(w)));
    const int y1 = static_cast<int>(std::lround(std::clamp(rect.y + rect.height, 0.0f, 1.0f) * static_cast<float>(h)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {

float Aspect(const RectInt& r) {
    // A rectangle without height counts as square, which avoids a division by zero.
    return r.height > 0 ? static_cast<float>(r.width) / static_cast<float>(r.height) : 1.0f;
}

}  // namespace

Matrix4x4 RenderCamera::ViewProjection(int w, int h) const {
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect(PixelRect(w, h));
    // Distance in front of the camera d = z - position.z maps near..far to -1..1.
    Matrix4x4 m;
    m.at(0, 0) = 1 / halfWidth;
    m.at(0, 3) = -position.x / halfWidth;
    m.at(1, 1) = 1 / halfHeight;
    m.at(1, 3) = -position.y / halfHeight;
    const float range = farClipPlane - nearClipPlane;
    m.at(2, 2) = 2 / range;
    // With position.z -10, near 1 and far 11, range is 10: z = -9 gives -1.8 + 2 - 0.2 - 1 = -1,
    // and z = 1 gives 0.2 + 2 - 0.2 - 1 = 1.
    m.at(2, 3) = -2 * position.z / range - 2 * nearClipPlane / range - 1;
    return m;
}

Vector3 RenderCamera::WorldToScreenPoint(const Vector3& world, int w, int h) const {
    const RectInt r = PixelRect(w, h);
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect(r);
    const float u = 0.5f + (world.x - position.x) / (2 * halfWidth);
    const float v = 0.5f + (world.y - position.y) / (2 * halfHeight);
    return {static_cast<float>(r.x) + u * static_cast<float>(r.width),
            static_cast<float>(r.y) + v * static_cast<float>(r.height), world.z - position.z};
}

Vector3 RenderCamera::ScreenToWorldPoint(const Vector3& screen, int w, int h) const {
    const RectInt r = PixelRect(w, h);
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * Aspect(r);
    // On an empty axis the point counts as the centre, so the camera's own coordinate comes back.
    const float u = r.width > 0 ? (screen.x - static_cast<float>(r.x)) / static_cast<float>(r.width) : 0.5f;
    const float v = r.height > 0 ? (screen.y - static_cast<float>(r.y)) / static_cast<float>(r.height) : 0.5f;
    return {position.x + (u - 0.5f) * 2 * halfWidth, position.y + (v - 0.5f) * 2 * halfHeight, position.z + screen.z};
}

void RenderCamera::AddCommandBuffer(CameraEvent, const CommandBuffer* buffer) {
    // Expired entries are swept here because the const walk can only skip them. A null buffer just
    // sweeps.
    std::erase_if(beforeTransparent_, [](const auto& reference) { return reference.expired(); });
    if (buffer) beforeTransparent_.push_back(buffer->reference());
}

void RenderCamera::RemoveCommandBuffer(CameraEvent, const CommandBuffer* buffer) {
    std::erase_if(beforeTransparent_, [buffer](const auto& reference) {
        const auto held = reference.lock();
        return !held || held.get() == buffer;
    });
}

int RenderCamera::CommandBufferCount(CameraEvent event) const {
    int count = 0;
    ForEachCommandBuffer(event, [&count](const CommandBuffer&) { ++count; });
    return count;
}

}  // namespace Host
