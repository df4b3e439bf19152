#pragma once
// Skeletal animation as the UI plays it: a set-up pose, tracks of named clips and a completion event.
// TimedSkeletonAnimation plays a named clip for its authored length (the clips of a "SkeletonAnimation"
// prefab component: {"clips": {"name": seconds}}) and raises Complete at each end of track 0's clip.
// Main thread only.
#include "host/Behaviour.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

class ISkeletonAnimation {
public:
    using CompleteHandler = std::function<void(const std::string& animation)>;
    virtual ~ISkeletonAnimation() = default;
    virtual void SetToSetupPose() = 0;
    virtual void ClearTracks() = 0;
    // false (and nothing changes) for a clip the skeleton does not have.
    virtual bool SetAnimation(int track, std::string_view name, bool loop) = 0;
    // Handlers stay until RemoveCompleteHandlers.
    virtual void AddCompleteHandler(CompleteHandler handler) = 0;
    virtual void RemoveCompleteHandlers() = 0;
};

class TimedSkeletonAnimation final : public Behaviour, public ISkeletonAnimation {
public:
    explicit TimedSkeletonAnimation(std::map<std::string, float, std::less<>> clips = {}) : clips_(std::move(clips)) {}

    void SetToSetupPose() override { time_ = 0; }
    void ClearTracks() override;
    bool SetAnimation(int track, std::string_view name, bool loop) override;
    void AddCompleteHandler(CompleteHandler handler) override { handlers_.push_back(std::move(handler)); }
    void RemoveCompleteHandlers() override { handlers_.clear(); }
    std::size_t HandlerCount() const { return handlers_.size(); }

    const std::string& current() const { return current_; }
    bool loop() const { return loop_; }
    float time() const { return time_; }
    // Advances track 0 by dt seconds.
    void Advance(float dt);
    void Update() override;

    // Reads {"clips": {"name": seconds}}; false with a reason.
    static bool ParseClips(std::string_view json, std::map<std::string, float, std::less<>>& out, std::string* error);

private:
    std::map<std::string, float, std::less<>> clips_;
    std::vector<CompleteHandler> handlers_;
    std::string current_;
    float length_ = 0;
    float time_ = 0;
    bool loop_ = false;
    bool playing_ = false;
};

}  // namespace Host
