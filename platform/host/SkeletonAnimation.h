#pragma once
// Skeletal animation as the UI plays it: a set-up pose, tracks of named clips and a completion event.
// TimedSkeletonAnimation plays a named clip for its authored length and raises Complete at each end of
// track 0's clip. A clip may name frames of a sprite set (the "SkeletonAnimation" prefab component:
// {"atlas": "set", "setup": "sprite", "clips": {"name": {"length": seconds, "frames": ["sprite", ...]}}},
// or {"clips": {"name": seconds}} for a clip that only keeps time); the frames are spread evenly over the
// clip's length and shown through the SpriteRenderer of the same object. Main thread only.
#include "host/Behaviour.h"
#include "host/Sprite.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

class SpriteSet;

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

struct SkeletonClip {
    float length = 0;                 // seconds
    std::vector<std::string> frames;  // sprite names in the skeleton's atlas; may be empty
};

// What a "SkeletonAnimation" component declares.
struct SkeletonTemplate {
    std::string atlas;  // the sprite set the frames are cut from; empty for a skeleton that draws nothing
    std::string setup;  // the sprite of the set-up pose, shown while no clip plays; may be empty
    std::map<std::string, SkeletonClip, std::less<>> clips;
};

class TimedSkeletonAnimation final : public Behaviour, public ISkeletonAnimation {
public:
    TimedSkeletonAnimation() = default;
    // `atlas` holds the frames the template names; null draws nothing. A frame the set lacks is logged
    // once here and shows nothing.
    TimedSkeletonAnimation(SkeletonTemplate settings, std::shared_ptr<const SpriteSet> atlas);

    void SetToSetupPose() override;
    void ClearTracks() override;
    bool SetAnimation(int track, std::string_view name, bool loop) override;
    void AddCompleteHandler(CompleteHandler handler) override { handlers_.push_back(std::move(handler)); }
    void RemoveCompleteHandlers() override { handlers_.clear(); }
    std::size_t HandlerCount() const { return handlers_.size(); }

    const std::string& current() const { return current_; }
    bool loop() const { return loop_; }
    float time() const { return time_; }
    // The frame of track 0 now: an index into the clip's frames, -1 while no clip with frames plays.
    int frameIndex() const;
    // The sprite shown now (the clip's frame, else the set-up pose), or null.
    const Sprite* shownSprite() const;
    // Advances track 0 by dt seconds and shows its frame.
    void Advance(float dt);
    void Awake() override { Show(); }
    void Update() override;

    // Reads the component's JSON; false with a reason.
    static bool ParseTemplate(std::string_view json, SkeletonTemplate& out, std::string* error);

private:
    struct Clip {
        float length = 0;
        std::vector<const Sprite*> frames;  // into atlas_; null for a name the set lacks
    };
    // Hands the shown sprite to the object's SpriteRenderer, when it has one.
    void Show();

    std::shared_ptr<const SpriteSet> atlas_;
    std::map<std::string, Clip, std::less<>> clips_;
    const Sprite* setup_ = nullptr;
    std::vector<CompleteHandler> handlers_;
    std::string current_;
    const Clip* clip_ = nullptr;
    float time_ = 0;
    bool loop_ = false;
    bool playing_ = false;
};

}  // namespace Host
