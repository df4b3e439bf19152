#include "host/SkeletonAnimation.h"

#include "host/Time.h"

#include <nlohmann/json.hpp>

namespace Host {

void TimedSkeletonAnimation::ClearTracks() {
    current_.clear();
    playing_ = false;
    time_ = 0;
}

bool TimedSkeletonAnimation::SetAnimation(int track, std::string_view name, bool loop) {
    if (track != 0) return false;
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    current_ = it->first;
    length_ = it->second;
    loop_ = loop;
    time_ = 0;
    playing_ = true;
    return true;
}

void TimedSkeletonAnimation::Advance(float dt) {
    if (!playing_ || !(dt > 0)) return;
    time_ += dt;
    if (time_ < length_) return;
    if (loop_ && length_ > 0) {
        while (time_ >= length_) time_ -= length_;
    } else {
        time_ = length_;
        playing_ = false;
    }
    // A copy: a handler may add or remove handlers.
    const std::string name = current_;
    const auto handlers = handlers_;
    for (const CompleteHandler& handler : handlers)
        if (handler) handler(name);
}

void TimedSkeletonAnimation::Update() { Advance(Time::deltaTime()); }

bool TimedSkeletonAnimation::ParseClips(std::string_view text, std::map<std::string, float, std::less<>>& out,
                                        std::string* error) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    auto clips = json.is_object() ? json.find("clips") : json.end();
    if (!json.is_object() || clips == json.end() || !clips->is_object()) {
        if (error) *error = "no clips object";
        return false;
    }
    std::map<std::string, float, std::less<>> result;
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        if (!it->is_number() || !(it->get<float>() >= 0)) {
            if (error) *error = "clip " + it.key() + " has no length";
            return false;
        }
        result[it.key()] = it->get<float>();
    }
    out = std::move(result);
    return true;
}

}  // namespace Host
