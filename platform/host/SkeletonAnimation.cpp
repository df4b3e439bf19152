/*
 * Plays one named clip at a time by keeping a clock and turning it into a frame index. The
 * constructor resolves sprite names to pointers into the atlas once; after that SetAnimation picks
 * the clip, Update feeds frame time to Advance, and Show passes the resulting sprite to the
 * object's renderer. Advance also loops or stops the clip and then calls the completion handlers.
 * ParseTemplate reads the settings the constructor takes.
 */
#include "host/SkeletonAnimation.h"

#include "host/Asset.h"
#include "host/Debug.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Host {

TimedSkeletonAnimation::TimedSkeletonAnimation(SkeletonTemplate settings, std::shared_ptr<const SpriteSet> atlas)
    : atlas_(std::move(atlas)) {
    auto find = [this](const std::string& sprite) -> const Sprite* {
        if (!atlas_ || sprite.empty()) return nullptr;
        const Sprite* found = atlas_->Find(sprite);
        if (!found) Debug::LogError("SkeletonAnimation: sprite set " + atlas_->name() + " has no sprite " + sprite);
        return found;
    };
    setup_ = find(settings.setup);
    for (const auto& [name, clip] : settings.clips) {
        Clip& c = clips_[name];
        c.length = clip.length;
        // A missing sprite keeps its place as null, so the other frames keep their share of the
        // time. Without an atlas the list stays empty and the clip only keeps time.
        if (atlas_)
            for (const std::string& frame : clip.frames) c.frames.push_back(find(frame));
    }
}

void TimedSkeletonAnimation::SetToSetupPose() {
    // Only the clock is rewound: a chosen clip stays chosen and goes on playing if it was.
    time_ = 0;
    Show();
}

void TimedSkeletonAnimation::ClearTracks() {
    current_.clear();
    clip_ = nullptr;
    playing_ = false;
    time_ = 0;
    Show();
}

bool TimedSkeletonAnimation::SetAnimation(int track, std::string_view name, bool loop) {
    // Track 0 is the only one; any other is refused and what plays now is left alone.
    if (track != 0) return false;
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    current_ = it->first;
    // Points into the map, which is filled only in the constructor, so the address stays good.
    clip_ = &it->second;
    loop_ = loop;
    time_ = 0;
    playing_ = true;
    Show();
    return true;
}

int TimedSkeletonAnimation::frameIndex() const {
    if (!clip_ || clip_->frames.empty()) return -1;
    const int count = static_cast<int>(clip_->frames.size());
    // A clip without length cannot be divided into shares, so it shows its last frame.
    if (!(clip_->length > 0)) return count - 1;
    // Evenly spread: frame i shows from i/n to (i+1)/n of the length; a finished one-shot holds its last.
    const int index = static_cast<int>(std::floor(time_ / clip_->length * static_cast<float>(count)));
    // With 4 frames over 2 seconds, 1.1 gives floor(2.2) = 2. A finished clip at 2.0 gives 4,
    // which is clamped to 3.
    return std::clamp(index, 0, count - 1);
}

const Sprite* TimedSkeletonAnimation::shownSprite() const {
    const int index = frameIndex();
    // This may be null for a frame the atlas lacks; the set-up sprite does not stand in for it.
    if (index >= 0) return clip_->frames[static_cast<std::size_t>(index)];
    return setup_;
}

void TimedSkeletonAnimation::Show() {
    GameObject* object = gameObject();
    auto* renderer = object ? object->GetComponent<SpriteRenderer>() : nullptr;
    if (!renderer) return;
    const Sprite* sprite = shownSprite();
    if (!sprite) {
        renderer->atlasSprite.reset();
    } else if (renderer->atlasSprite.get() != sprite) {
        // The pointer shares ownership of the whole atlas while pointing at one sprite in it, so
        // the renderer keeps the atlas alive.
        renderer->atlasSprite = std::shared_ptr<const Sprite>(atlas_, sprite);
    }
}

void TimedSkeletonAnimation::Advance(float dt) {
    if (!playing_ || !(dt > 0) || !clip_) return;
    time_ += dt;
    const float length = clip_->length;
    if (time_ < length) {
        Show();
        return;
    }
    if (loop_ && length > 0) {
        // Carries the overshoot into the next round: 0.6 in a clip of 0.5 continues at about 0.1,
        // so the loop does not drift.
        time_ = std::fmod(time_, length);
    } else {
        // A looping clip of zero length also ends here, completing once instead of on every
        // update. The clip stays set, so its last frame holds.
        time_ = length;
        playing_ = false;
    }
    Show();
    // A copy: a handler may add or remove handlers, or play another clip.
    const std::string name = current_;
    const auto handlers = handlers_;
    for (const CompleteHandler& handler : handlers)
        if (handler) handler(name);
}

void TimedSkeletonAnimation::Update() { Advance(Time::deltaTime()); }

bool TimedSkeletonAnimation::ParseTemplate(std::string_view text, SkeletonTemplate& out, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // Without exceptions, bad JSON comes back as a discarded value, which the object test below
    // rejects.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return fail("not a JSON object");
    auto clips = json.find("clips");
    if (clips == json.end() || !clips->is_object()) return fail("no clips object");
    // Filled on the side, so a failure partway leaves the caller's template unchanged.
    SkeletonTemplate result;
    for (const char* key : {"atlas", "setup"}) {
        auto it = json.find(key);
        if (it == json.end()) continue;
        if (!it->is_string()) return fail(std::string(key) + " is not text");
        (key[0] == 'a' ? result.atlas : result.setup) = it->get<std::string>();
    }
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        SkeletonClip clip;
        // The short form is the number itself, as in "walk": 0.8; an object replaces this pointer
        // with its "length" member.
        const nlohmann::json* length = &*it;
        if (it->is_object()) {
            auto l = it->find("length");
            if (l == it->end()) return fail("clip " + it.key() + " has no length");
            length = &*l;
            if (auto frames = it->find("frames"); frames != it->end()) {
                if (!frames->is_array()) return fail("frames of clip " + it.key() + " are not a list");
                for (const auto& frame : *frames) {
                    if (!frame.is_string()) return fail("a frame of clip " + it.key() + " is not a sprite name");
                    clip.frames.push_back(frame.get<std::string>());
                }
            }
        }
        // Zero is accepted; negative and non-finite lengths are not.
        if (!length->is_number() || !(length->get<float>() >= 0) || !std::isfinite(length->get<float>()))
            return fail("clip " + it.key() + " has no length");
        clip.length = length->get<float>();
        result.clips[it.key()] = std::move(clip);
    }
    out = std::move(result);
    return true;
}

}  // namespace Host
