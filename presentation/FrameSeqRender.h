#pragma once
// A sprite instance playing named frame sequences: steps through the compiled key frames of the
// sequence chosen and writes the current frame's first texel and corner count into its record.
// The owner calls Update once per engine frame, before the renderer draws. Main thread only.
#include "host/Math.h"
#include "presentation/BaseRender.h"
#include "util/FName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class FrameSeqRender : public BaseRender {
public:
    static constexpr float kMinInterval = 0.0167f;

    ~FrameSeqRender() override = default;

    void SetSequence(Util::FName name);
    bool HasAnimation(const std::string& name) const;
    bool HasReachEnd() const { return isEnded; }
    void SetLoop(bool loop) { isLoop = loop; }
    void SetPause(bool pause) { isPause = pause; }
    void SetSpeed(float value);
    float GetSpeed() const { return speed; }
    // The alpha byte is the colour mode: added colours get 0, multiplied colours 255.
    void SetAddColor(Host::Color32 color);
    void SetMulColor(Host::Color32 color);
    // Holds the current sequence on one of its frames (a still picture, such as a badge).
    void ShowFrame(int index);

    void Update(float delta) override;
    void Reset() override;
    void Dispose() override;

    Util::FName SeqName() const { return seqName; }
    int FrameIndex() const { return frameIndex; }
    int FrameCount() const { return frameCount; }
    bool IsLoop() const { return isLoop; }
    bool IsPause() const { return isPause; }
    float Interval() const { return interval; }
    float Time() const { return time; }
    Host::Color32 AddColor() const { return addColor; }

protected:
    void OnRecordAttached() override;

private:
    void RecomputeInterval();
    void WriteColor();
    void WriteFrame(int index);

    Util::FName seqName;
    int frameIndex = -1;
    int frameCount = 0;
    std::shared_ptr<const std::vector<std::uint16_t>> offset;
    std::shared_ptr<const std::vector<std::uint8_t>> range;
    bool isLoop = false;
    bool isPause = false;
    bool isEnded = false;
    float speed = 1.0f;
    float rawInterval = 1.0f;
    float interval = 1.0f;
    int lastIndex = -1;
    float time = 0.0f;
    Host::Color32 addColor{255, 255, 255, 255};
};

}  // namespace Engine
