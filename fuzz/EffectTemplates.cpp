// The readers of an effect template's components, over prefab properties that may come from a hot
// update: the input is read as a particle system, a trail and a skeleton's clip list; a template read
// is then run for a few frames, so its values must keep the emitter and its mesh sound.
#include "host/Debug.h"
#include "host/ParticleSystem.h"
#include "host/SkeletonAnimation.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Host::ParticleTemplate settings;
    if (Host::ParseParticleTemplate(text, settings)) {
        Host::ParticleSystem system(settings);
        system.Play();
        for (int i = 0; i < 4; ++i) system.Simulate(0.25f);
        if (system.particleCount() > settings.maxParticles) __builtin_trap();
    }
    Host::TrailRenderer trail;
    Host::ParseTrailTemplate(text, trail);
    Host::SkeletonTemplate skeleton;
    Host::TimedSkeletonAnimation::ParseTemplate(text, skeleton, nullptr);
    return 0;
}
