/*
 * Runs a clock for one sprite and copies the current frame's offset and range into the sprite's
 * record when the frame changes. SetSequence fetches the frame tables from the renderer by layer
 * and unit, so the sprite must have a unit first; Update then steps through them. The colour is
 * kept here as well, so it can be written again to a new record.
 */
#include "presentation/FrameSeqRender.h"

#include "engine/EngineLogger.h"
#include "presentation/ClusterRenderManager.h"
#include "util/MainThread.h"

#include <algorithm>
#include <limits>

namespace Engine {

// The floor applies before the speed: a raw 0.01 at speed 2 gives 0.0167 / 2 = 0.00835 seconds. A
// speed of zero or less gives infinity, which the clock never exceeds, so the frame stands still.
void FrameSeqRender::RecomputeInterval() {
    interval = speed <= 0.0f ? std::numeric_limits<float>::infinity() : std::max(rawInterval, kMinInterval) / speed;
}

void FrameSeqRender::SetSpeed(float value) {
    if (value == speed) return;
    speed = value;
    RecomputeInterval();
}

bool FrameSeqRender::HasAnimation(const std::string& name) const {
    ClusterRenderManager* renderer = ClusterRenderManager::Instance;
    return renderer && renderer->RenderUnit_HasAnimation(layer, unit_index, Util::FName(name));
}

void FrameSeqRender::WriteFrame(int index) {
    if (!entity || !offset || !range || index < 0 || index >= frameCount) return;
    const auto i = static_cast<std::size_t>(index);
    if (i >= offset->size() || i >= range->size()) return;
    entity->offset = (*offset)[i];
    entity->range = (*range)[i];
}

void FrameSeqRender::SetSequence(Util::FName name) {
    QUOR_ASSERT_MAIN_THREAD("FrameSeqRender::SetSequence");
    // Re-selecting the playing sequence restarts only a one-shot that reached frame 3.
    if (!name.IsEmpty() && name == seqName && (isLoop || frameIndex < 3)) return;
    KeyFrame info;
    ClusterRenderManager* renderer = ClusterRenderManager::Instance;
    if (!renderer || !renderer->RenderUnit_GetAnimInfo(layer, unit_index, name, info)) {
        EngineLogger::LogErrorFormat("Animation dont find,name:{0}", name.ToString());
        return;
    }
    // Reset comes after the lookup, so an unknown name leaves the current sequence running, and
    // before the assignments, because it clears isLoop.
    Reset();
    seqName = name;
    isLoop = info.loop;
    frameCount = info.frames;
    rawInterval = info.interval;
    RecomputeInterval();
    offset = std::move(info.offset);
    range = std::move(info.range);
    WriteFrame(0);
}

void FrameSeqRender::Reset() {
    isLoop = false;
    frameIndex = 0;
    lastIndex = -1;
    time = 0.0f;
    isEnded = false;
}

void FrameSeqRender::Update(float delta) {
    QUOR_ASSERT_MAIN_THREAD("FrameSeqRender::Update");
    if (frameIndex < 0) return;
    time += delta;
    // One frame at most per call; the rest of the time carries over.
    if (time > interval) {
        // A pause still uses up the interval, so paused time does not pile up as frames to catch
        // up on.
        if (!isPause) ++frameIndex;
        time -= interval;
    }
    // With 4 frames, index 4 wraps to 0 in a loop; a one-shot goes back to 3 and ends, so its last
    // frame has had its interval by then.
    if (isLoop) {
        if (frameCount != 0) frameIndex %= frameCount;
    } else if (frameIndex > frameCount - 1) {
        frameIndex = frameIndex < 0 ? 0 : frameCount - 1;  // -1 without frames: updates stop
        isEnded = true;
    }
    if (transformUpdate) {
        transformUpdate = false;
        WriteMatrix();
    }
    if (frameIndex != lastIndex) {
        WriteFrame(frameIndex);
        lastIndex = frameIndex;
    }
}

void FrameSeqRender::ShowFrame(int index) {
    if (index < 0 || index >= frameCount) return;
    isPause = true;
    frameIndex = lastIndex = index;
    WriteFrame(index);
}

void FrameSeqRender::Dispose() {
    // An empty name keeps a later SetSequence of the same clip from being taken for a
    // re-selection.
    seqName = Util::FName::Empty;
    BaseRender::Dispose();
}

void FrameSeqRender::WriteColor() {
    if (!entity) return;
    entity->color = {addColor.r / 255.0f, addColor.g / 255.0f, addColor.b / 255.0f, addColor.a / 255.0f};
}

void FrameSeqRender::SetAddColor(Host::Color32 color) {
    addColor = {color.r, color.g, color.b, 0};
    WriteColor();
}

void FrameSeqRender::SetMulColor(Host::Color32 color) {
    addColor = {color.r, color.g, color.b, 255};
    WriteColor();
}

void FrameSeqRender::OnRecordAttached() { WriteColor(); }

}  // namespace Engine
