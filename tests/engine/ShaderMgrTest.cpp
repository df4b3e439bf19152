// The shader bundle as a hot update delivers it: a program the drawing device cannot build is
// refused with a log line and the working program of that name keeps drawing.
#include "engine/ShaderMgr.h"

#include "app/AssetBundleFixture.h"
#include "common/DeviceScenes.h"
#include "common/LogCapture.h"
#include "host/ShaderLibrary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Host::Color32;

constexpr const char* kRedVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
in mat4 _instanceMatrix;
uniform mat4 _ViewProj;
void main() { gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0); }
)";

std::string ShaderJson(const std::string& name, const std::string& fragment) {
    return nlohmann::json{{"name", name}, {"vertex", kRedVertex}, {"fragment", fragment}}.dump();
}

class ShaderMgrTest : public Testing::AssetBundleFixture {};

TEST_F(ShaderMgrTest, AShaderThatDoesNotBuildIsRefusedAndTheWorkingOneDraws) {
    constexpr int W = 8, H = 8;
    REQUIRE_GL(device, W, H);
    const std::string red = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    ASSERT_TRUE(Host::ShaderLibrary::Register({"Test/HotSwap", kRedVertex, red}));

    // The update's bundle: the same name with a fragment stage missing a semicolon, and a new program.
    const std::string broken = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0) }\n";
    const std::string blue = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    Host::BundleWriter w;
    w.Add("HotSwap", Host::AssetType::Shader, ShaderJson("Test/HotSwap", broken));
    w.Add("HotNew", Host::AssetType::Shader, ShaderJson("Test/HotNew", blue));
    WriteFile(packaged / "android/model/shader/shader.bin", w.Finish());
    Manifest({{"shader/shader.bin", {}}});

    Testing::LogCapture log;
    Engine::ResourceManager& rm = Resources(false);
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return rm.state() == Engine::STATE_LOADNORMAL; }));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Shader Test/HotSwap refused"));
    EXPECT_EQ(Host::ShaderLibrary::Find("Test/HotSwap")->fragment, red);
    EXPECT_EQ(Engine::ShaderMgr::Find("Test/HotSwap")->fragment, red);
    EXPECT_TRUE(Host::ShaderLibrary::Exists("Test/HotNew"));

    // Both draw: the kept program on the left, the new one on the right.
    const auto quad = DeviceScenes::UnitQuad();
    Host::Material kept("Test/HotSwap");
    Host::Material added("Test/HotNew");
    Host::CommandBuffer buffer;
    const Host::Matrix4x4 left[] = {DeviceScenes::At(2, 4, 4)};
    const Host::Matrix4x4 right[] = {DeviceScenes::At(6, 4, 4)};
    buffer.DrawMeshInstanced(*quad, 0, kept, 0, left, 1);
    buffer.DrawMeshInstanced(*quad, 0, added, 0, right, 1);
    Host::RenderCamera camera = DeviceScenes::PixelCamera(W, H);
    camera.AddCommandBuffer(Host::CameraEvent::BeforeForwardAlpha, &buffer);
    const Host::RenderCamera* cameras[] = {&camera};
    device->RenderFrame(cameras, {});
    EXPECT_EQ(device->drawErrors(), 0u);
    EXPECT_EQ(device->ReadPixels({2, 4, 1, 1}).at(0), Color32(255, 0, 0, 255));
    EXPECT_EQ(device->ReadPixels({6, 4, 1, 1}).at(0), Color32(0, 0, 255, 255));
}

}  // namespace
