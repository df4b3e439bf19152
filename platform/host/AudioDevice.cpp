/*
 * Shares a fixed table of voice slots among the sounds that want to play, leaving the actual
 * output to a backend behind StartSlot, UpdateSlot, StopSlot and SlotPlaying. Callers hold voice
 * ids, not slot numbers, so an id whose slot was freed or reused simply finds nothing. Ended
 * sounds are noticed when a slot is next examined, not by an event. The null backend imitates
 * playback with the clock alone, and the Audio functions own the one current device.
 */
#include "host/AudioDevice.h"

#include "host/Debug.h"
#include "host/Time.h"

#include <algorithm>
#include <cstdio>

namespace Host {

AudioDevice::AudioDevice(int voices) : slots_(static_cast<std::size_t>(voices)) {}

// Id 0 marks a free slot, so it must be rejected first or it would match one.
int AudioDevice::Find(std::uint64_t voice) const {
    if (voice == 0) return -1;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].id == voice) return static_cast<int>(i);
    return -1;
}

// A slot whose sound ended is freed here, so its clip is let go.
bool AudioDevice::Busy(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (s.id == 0) return false;
    if (SlotPlaying(slot)) return true;
    s = Slot{};
    return false;
}

// Takes the first free slot, or else evicts a voice whose priority number is equal or higher, a
// higher number being less important. With voices at 100 and 200, a newcomer at 150 evicts the
// 200; one at 250 evicts nobody, is dropped and gets 0.
std::uint64_t AudioDevice::Play(std::uint64_t owner, const std::shared_ptr<AudioClip>& clip,
                                const VoiceSettings& settings) {
    if (!clip) return 0;
    int chosen = -1;
    int victim = -1;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        if (!Busy(i)) {
            chosen = i;
            break;
        }
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        // The least important; among equals the oldest.
        if (s.priority >= settings.priority &&
            (victim < 0 || s.priority > slots_[static_cast<std::size_t>(victim)].priority))
            victim = i;
    }
    if (chosen < 0 && victim >= 0) {
        // Recorded before the slot is reset, because the clip's name is read from it.
        Record("Yield", slots_[static_cast<std::size_t>(victim)].clip->name(), nullptr,
               slots_[static_cast<std::size_t>(victim)].id);
        StopSlot(victim);
        slots_[static_cast<std::size_t>(victim)] = Slot{};
        chosen = victim;
    }
    if (chosen < 0) {
        Record("Drop", clip->name(), &settings, 0);
        return 0;
    }
    Slot& s = slots_[static_cast<std::size_t>(chosen)];
    s.id = nextId_++;
    s.owner = owner;
    s.clip = clip;
    s.priority = settings.priority;
    s.start = Time::time();
    StartSlot(chosen, clip, settings);
    Record("Play", clip->name(), &settings, s.id);
    return s.id;
}

void AudioDevice::Update(std::uint64_t voice, const VoiceSettings& settings) {
    const int i = Find(voice);
    if (i < 0) return;
    // Kept in the slot as well, since later Play calls compare against it when choosing whom to
    // evict.
    slots_[static_cast<std::size_t>(i)].priority = settings.priority;
    UpdateSlot(i, settings);
    Record("Update", slots_[static_cast<std::size_t>(i)].clip->name(), &settings, voice);
}

void AudioDevice::Stop(std::uint64_t voice) {
    const int i = Find(voice);
    if (i < 0) return;
    Record("Stop", slots_[static_cast<std::size_t>(i)].clip->name(), nullptr, voice);
    StopSlot(i);
    slots_[static_cast<std::size_t>(i)] = Slot{};
}

void AudioDevice::StopOwner(std::uint64_t owner) {
    // Stop clears slots during this loop but never resizes the table, so the iteration stays
    // valid. The id is passed by value and survives the reset.
    for (const Slot& s : slots_)
        if (s.id != 0 && s.owner == owner) Stop(s.id);
}

bool AudioDevice::IsPlaying(std::uint64_t voice) {
    const int i = Find(voice);
    return i >= 0 && Busy(i);
}

// Counting also frees the slots of ended sounds, through Busy.
int AudioDevice::playingVoices() {
    int n = 0;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) n += Busy(i) ? 1 : 0;
    return n;
}

void AudioDevice::Record(const char* what, const std::string& clip, const VoiceSettings* s, std::uint64_t voice) {
    if (!recording_) return;
    // Longer lines are cut to fit by snprintf.
    char line[256];
    if (s)
        std::snprintf(line, sizeof line, "%s %s vol=%.2f pitch=%.2f pan=%.2f rev=%.2f prio=%d loop=%d", what,
                      clip.c_str(), static_cast<double>(s->volume), static_cast<double>(s->pitch),
                      static_cast<double>(s->pan), static_cast<double>(s->reverbMix), s->priority, s->loop ? 1 : 0);
    else
        std::snprintf(line, sizeof line, "%s %s", what, clip.c_str());
    (void)voice;
    calls_.emplace_back(line);
}

void NullAudioDevice::StartSlot(int slot, const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings) {
    State& st = states_[slot];
    st.playing = true;
    st.loop = settings.loop;
    // A 3 s clip at pitch 1.5 ends 2 s from now. The floor of 0.01 prevents division by zero or a
    // negative pitch.
    st.end = Time::time() + clip->length() / std::max(settings.pitch, 0.01f);
}

// The end time stays as set at the start, so switching looping off after it has passed ends the
// sound at once.
void NullAudioDevice::UpdateSlot(int slot, const VoiceSettings& settings) { states_[slot].loop = settings.loop; }

void NullAudioDevice::StopSlot(int slot) { states_[slot].playing = false; }

bool NullAudioDevice::SlotPlaying(int slot) {
    const State& st = states_[slot];
    return st.playing && (st.loop || Time::time() < st.end);
}

namespace Audio {
namespace {
std::unique_ptr<AudioDevice>& Current() {
    static std::unique_ptr<AudioDevice> device;
    return device;
}
}  // namespace

// Opens the output on first use and falls back to the null backend, so callers always get a
// device.
AudioDevice& Device() {
    auto& d = Current();
    if (!d) {
        d = OpenOpenAl();
        if (!d) {
            Debug::LogWarning("Audio: no output device opens; sound goes to the null backend");
            d = std::make_unique<NullAudioDevice>();
        }
    }
    return *d;
}

// Null until a device exists; unlike Device, it never opens one.
AudioDevice* Opened() { return Current().get(); }

// Destroys the previous device, so references obtained from Device before this are invalid. After
// passing null, the next Device call opens one again.
void SetDevice(std::unique_ptr<AudioDevice> device) { Current() = std::move(device); }

}  // namespace Audio
}  // namespace Host
