#pragma once
// A sound source on a scene object: a clip with its settings, played, stopped or used for
// one-shots, through the process's audio output. Changes to a playing source reach its voice.
// Main thread only.
#include "host/AudioDevice.h"
#include "host/Component.h"

#include <memory>

namespace Host {

enum class AudioRolloffMode { Logarithmic, Linear };

class AudioSource final : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    int priority = 128;
    float pitch = 1.0f;
    float panStereo = 0.0f;
    float reverbZoneMix = 1.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    float volume() const { return volume_; }
    // Also the volume of the playing clip (not of its one-shots).
    void SetVolume(float v);

    // Starts the clip from its beginning (a playing one restarts).
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // The clip once at volume x volumeScale, beside whatever else plays.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    bool isPlaying() const;

private:
    VoiceSettings Settings(float vol, bool looping) const;
    float volume_ = 1.0f;
    std::uint64_t voice_ = 0;
};

}  // namespace Host
