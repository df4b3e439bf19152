// Heap allocations of steady frames through the null device, counted per thread.
#include "common/AllocationCounter.h"
#include "common/DeviceScenes.h"
#include "host/NullDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kInstances = 2000;

// After its first frame, a frame of the sprite batch (new transforms and colours, one recorded
// instanced draw, rendered and presented) allocates nothing.
TEST(NullDeviceAllocationTest, SteadyFramesAllocateNothing) {
    Host::NullDevice device(kWidth, kHeight);
    device.SetRecording(false);
    DeviceScenes::SpriteBatch scene(kInstances, kWidth, kHeight);
    scene.Frame(device);
    const long before = Testing::Allocations();
    for (int frame = 0; frame < 100; ++frame) scene.Frame(device);
    EXPECT_EQ(Testing::Allocations() - before, 0);

    // The frames counted are real ones: each draws every instance.
    device.SetRecording(true);
    scene.Frame(device);
    const auto& calls = device.calls();
    const auto draw = std::find_if(calls.begin(), calls.end(),
                                   [](const Host::DeviceCall& c) { return c.kind == Host::DeviceCall::Kind::Draw; });
    ASSERT_NE(draw, calls.end());
    EXPECT_EQ(draw->count, kInstances);
}

}  // namespace
