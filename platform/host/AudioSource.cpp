/*
 * Turns a source's fields into voice requests on the shared output, with the instance id as the
 * owner. Only the voice started by Play is kept in voice_; one-shots can be reached only through
 * their owner, which is how Stop and the destructor end them along with the clip.
 */
#include "host/AudioSource.h"

#include <algorithm>

namespace Host {

AudioSource::~AudioSource() {
    // Opened never opens an output, so destroying a source cannot start one merely to stop its
    // voices.
    if (AudioDevice* d = Audio::Opened()) d->StopOwner(instanceId());
}

VoiceSettings AudioSource::Settings(float vol, bool looping) const {
    VoiceSettings s;
    s.volume = std::clamp(vol, 0.0f, 1.0f);
    s.pitch = pitch;
    s.pan = std::clamp(panStereo, -1.0f, 1.0f);
    s.reverbMix = std::clamp(reverbZoneMix, 0.0f, 1.1f);
    s.priority = std::clamp(priority, 0, 256);
    s.loop = looping;
    return s;
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_ != 0) Audio::Device().Update(voice_, Settings(volume_, loop));
}

void AudioSource::Play() {
    AudioDevice& d = Audio::Device();
    if (voice_ != 0) d.Stop(voice_);
    voice_ = clip ? d.Play(instanceId(), clip, Settings(volume_, loop)) : 0;
}

void AudioSource::Stop() {
    Audio::Device().StopOwner(instanceId());
    voice_ = 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (oneShot) Audio::Device().Play(instanceId(), oneShot, Settings(volume_ * volumeScale, false));
}

bool AudioSource::isPlaying() const {
    AudioDevice* d = Audio::Opened();
    return voice_ != 0 && d && d->IsPlaying(voice_);
}

}  // namespace Host
