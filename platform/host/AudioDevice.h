#pragma once
// Where sound goes: a fixed pool of voices on an output. OpenAL Soft when a device opens, else the
// null backend, which keeps time by the engine clock and can record every call for tests.
// Priority follows the engine's rule (smaller number is more important): when every voice is busy,
// the least important playing voice yields to a newcomer of equal or higher importance; otherwise
// the newcomer is dropped. Main thread only.
#include "host/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

struct VoiceSettings {
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;        // -1 left to 1 right
    float reverbMix = 0.0f;  // 0 to 1.1
    int priority = 128;      // 0 most important to 256
    bool loop = false;
};

class AudioDevice {
public:
    // Voices the OpenAL backend asks for; the null backend uses the same number.
    static constexpr int kVoices = 32;

    explicit AudioDevice(int voices);
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    virtual const char* name() const = 0;

    // A voice id (never 0, never reused) playing `clip` for `owner`; 0 when no voice is free and
    // none may yield.
    std::uint64_t Play(std::uint64_t owner, const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings);
    void Update(std::uint64_t voice, const VoiceSettings& settings);
    void Stop(std::uint64_t voice);
    // Every voice of the owner.
    void StopOwner(std::uint64_t owner);
    bool IsPlaying(std::uint64_t voice);
    int playingVoices();

    // Recording: one line per call ("Play Hit vol=0.80 pitch=1.00 pan=0.00 rev=0.10 prio=77 loop=0").
    void SetRecording(bool on) { recording_ = on; }
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

protected:
    virtual void StartSlot(int slot, const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) = 0;
    virtual void UpdateSlot(int slot, const VoiceSettings& settings) = 0;
    virtual void StopSlot(int slot) = 0;
    virtual bool SlotPlaying(int slot) = 0;
    double startTime(int slot) const { return slots_[static_cast<std::size_t>(slot)].start; }

private:
    struct Slot {
        std::uint64_t id = 0;  // 0: free
        std::uint64_t owner = 0;
        std::shared_ptr<AudioClip> clip;  // kept alive while it plays
        int priority = 0;
        double start = 0.0;
    };
    int Find(std::uint64_t voice) const;
    bool Busy(int slot);
    void Record(const char* what, const std::string& clip, const VoiceSettings* s, std::uint64_t voice);

    std::vector<Slot> slots_;
    std::uint64_t nextId_ = 1;
    bool recording_ = false;
    std::vector<std::string> calls_;
};

// Engine clock playback: a voice plays for its clip's length over its pitch, or until stopped when looping.
class NullAudioDevice final : public AudioDevice {
public:
    NullAudioDevice() : AudioDevice(kVoices) {}
    const char* name() const override { return "null"; }

protected:
    void StartSlot(int slot, const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) override;
    void UpdateSlot(int slot, const VoiceSettings& settings) override;
    void StopSlot(int slot) override;
    bool SlotPlaying(int slot) override;

private:
    struct State {
        bool playing = false;
        bool loop = false;
        double end = 0.0;
    };
    State states_[kVoices];
};

namespace Audio {
// The process's output, opened on first use: OpenAL Soft's default device, else the null backend
// (with one log line).
AudioDevice& Device();
// The output when one is open, else null (never opens one).
AudioDevice* Opened();
// Replaces the output (tests); null closes it, and the next Device() opens one again.
void SetDevice(std::unique_ptr<AudioDevice> device);
// OpenAL Soft's default device, or null when none opens.
std::unique_ptr<AudioDevice> OpenOpenAl();
}  // namespace Audio

}  // namespace Host
