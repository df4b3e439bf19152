// The OpenAL Soft backend: one context, kVoices sources made up front, one buffer per clip.
// Pan places a mono source on a half circle in front of the listener (stereo clips play unpanned,
// as OpenAL leaves them). Reverb mix has no OpenAL core equivalent: it is recorded, not rendered.
// Roll-off is off: every source is listener-relative, so distance never attenuates.
#include "host/AudioDevice.h"
#include "host/Debug.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Host {
namespace {

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice(ALCdevice* device, ALCcontext* context)
        : AudioDevice(kVoices), device_(device), context_(context) {
        alGenSources(kVoices, sources_);
        for (ALuint s : sources_) {
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
        }
        buffers_.reserve(64);
    }
    ~OpenAlAudioDevice() override {
        for (ALuint s : sources_) {
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
        alDeleteSources(kVoices, sources_);
        for (auto& [clip, entry] : buffers_) alDeleteBuffers(1, &entry.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    const char* name() const override { return "openal"; }

protected:
    void StartSlot(int slot, const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) override {
        const ALuint s = sources_[slot];
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(clip)));
        Apply(s, settings);
        alSourcePlay(s);
    }
    void UpdateSlot(int slot, const VoiceSettings& settings) override { Apply(sources_[slot], settings); }
    void StopSlot(int slot) override {
        alSourceStop(sources_[slot]);
        alSourcei(sources_[slot], AL_BUFFER, 0);
    }
    bool SlotPlaying(int slot) override {
        ALint state = AL_STOPPED;
        alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_INITIAL;
    }

private:
    struct Entry {
        std::weak_ptr<AudioClip> alive;
        ALuint buffer = 0;
    };

    static void Apply(ALuint s, const VoiceSettings& v) {
        alSourcef(s, AL_GAIN, std::max(v.volume, 0.0f));
        alSourcef(s, AL_PITCH, std::clamp(v.pitch, 0.01f, 3.0f));
        const float pan = std::clamp(v.pan, -1.0f, 1.0f);
        alSource3f(s, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
        alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    }

    // The clip's buffer, made on its first play. Buffers of clips that are gone and no longer
    // attached are deleted when a new one is made.
    ALuint Buffer(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end() && !it->second.alive.expired()) return it->second.buffer;
        Sweep();
        const AudioPcm& pcm = clip->pcm();
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.sampleRate);
        buffers_[clip.get()] = Entry{clip, b};
        return b;
    }
    void Sweep() {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (!it->second.alive.expired()) {
                ++it;
                continue;
            }
            // A freed slot's source may still hold it, stopped.
            for (ALuint src : sources_) {
                ALint attached = 0;
                alGetSourcei(src, AL_BUFFER, &attached);
                if (static_cast<ALuint>(attached) == it->second.buffer) alSourcei(src, AL_BUFFER, 0);
            }
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        }
    }

    ALCdevice* device_;
    ALCcontext* context_;
    ALuint sources_[kVoices] = {};
    std::unordered_map<const AudioClip*, Entry> buffers_;
};

}  // namespace

namespace Audio {
std::unique_ptr<AudioDevice> OpenOpenAl() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Debug::Log(std::string("Audio: OpenAL device ") + (name ? name : "?"));
    return std::make_unique<OpenAlAudioDevice>(device, context);
}
}  // namespace Audio
}  // namespace Host
