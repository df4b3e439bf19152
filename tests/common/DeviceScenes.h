#pragma once
// Small scenes the device tests and benchmarks draw both through EGL and through the null device.
#include "host/CommandBuffer.h"
#include "host/Device.h"
#include "host/EglContext.h"
#include "host/GlDevice.h"
#include "host/Material.h"
#include "host/RenderCamera.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace DeviceScenes {

// A unit quad centred on the origin (corners at +-0.5), white, uv 0..1.
inline std::shared_ptr<Host::Mesh> UnitQuad() {
    auto mesh = std::make_shared<Host::Mesh>();
    const Host::Color32 white{255, 255, 255, 255};
    const std::vector<Host::Vertex> v{{{-0.5f, -0.5f, 0}, white, {0, 0}},
                                      {{-0.5f, 0.5f, 0}, white, {0, 1}},
                                      {{0.5f, 0.5f, 0}, white, {1, 1}},
                                      {{0.5f, -0.5f, 0}, white, {1, 0}}};
    const std::vector<std::uint16_t> i{0, 1, 2, 0, 2, 3};
    mesh->SetVertices(v);
    mesh->SetIndices(i);
    return mesh;
}

// A camera that maps one world unit to one pixel, world (0, 0) at the bottom left of the target.
inline Host::RenderCamera PixelCamera(int width, int height) {
    Host::RenderCamera camera;
    camera.orthographicSize = static_cast<float>(height) / 2;
    camera.position = {static_cast<float>(width) / 2, static_cast<float>(height) / 2, -10};
    return camera;
}

inline Host::Matrix4x4 At(float x, float y, float size = 1.0f) {
    return Host::Matrix4x4::TRS({x, y, 0}, Host::Quaternion::identity(), {size, size, 1});
}

// An offscreen GL device, or null with the reason when EGL cannot make a context here.
inline std::unique_ptr<Host::GlDevice> MakeGl(int width, int height, std::string& why) {
    auto surface = Host::EglContext::Create(width, height, &why);
    if (!surface) return nullptr;
    return std::make_unique<Host::GlDevice>(std::move(surface));
}

// Sprites in one instanced draw per frame, as the battle renderer submits them: each frame new
// transforms and colours for every instance and one recorded draw, seen by a pixel camera.
struct SpriteBatch {
    SpriteBatch(int instanceCount, int width, int height)
        : instances(instanceCount),
          targetWidth(width),
          targetHeight(height),
          quad(UnitQuad()),
          material(std::make_unique<Host::Material>("Host/Unlit")),
          camera(PixelCamera(width, height)),
          matrices(static_cast<std::size_t>(instanceCount)),
          colours(static_cast<std::size_t>(instanceCount)) {
        material->SetColor("_Color", {1, 1, 1, 1});
        material->blendMode = Host::BlendMode::Alpha;
        material->enableInstancing = true;
        camera.AddCommandBuffer(Host::CameraEvent::BeforeForwardAlpha, &buffer);
    }
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void Fill() {
        ++frame;
        for (int n = 0; n < instances; ++n) {
            const float x = static_cast<float>((n * 37 + frame) % targetWidth);
            const float y = static_cast<float>((n * 91) % targetHeight);
            matrices[static_cast<std::size_t>(n)] = At(x, y, 6);
            colours[static_cast<std::size_t>(n)] = {static_cast<float>(n % 7) / 7, 0.5f, 1, 0.8f};
        }
        block.SetVectorArray("_color", colours);
        buffer.Clear();
        buffer.DrawMeshInstanced(*quad, 0, *material, 0, matrices, instances, &block);
    }
    // One whole frame on `device`: fill, render, present.
    void Frame(Host::Device& device) {
        Fill();
        const Host::RenderCamera* cameras[] = {&camera};
        device.RenderFrame(cameras, {});
        device.Present();
    }

    int instances;
    int targetWidth;
    int targetHeight;
    std::shared_ptr<Host::Mesh> quad;
    std::unique_ptr<Host::Material> material;
    Host::MaterialPropertyBlock block;
    Host::CommandBuffer buffer;
    Host::RenderCamera camera;
    std::vector<Host::Matrix4x4> matrices;
    std::vector<Host::Vector4> colours;
    int frame = 0;
};

}  // namespace DeviceScenes

// For tests (with GoogleTest included): skips the test, with the reason, only when this machine
// has no EGL context to give.
#define REQUIRE_GL(device, width, height)                      \
    std::string eglWhy;                                        \
    auto device = DeviceScenes::MakeGl(width, height, eglWhy); \
    if (!device) GTEST_SKIP() << "EGL cannot create a GL 3.3 context: " << eglWhy
