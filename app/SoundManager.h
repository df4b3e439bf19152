#pragma once
// Music and sound effects; the audio backend comes with a later issue.
namespace Engine {

class SoundManager {
public:
    static inline SoundManager* Instance = nullptr;

    SoundManager() = default;
    ~SoundManager() {
        if (Instance == this) Instance = nullptr;
    }
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Init() {
        Instance = this;
        Clear();
    }
    void Tick() {}
    // Stops the music and every sound effect.
    void Clear() { ++clears_; }
    int ClearCount() const { return clears_; }
    // One play of a sound effect.
    void PlayEffectWithoutLoop(int soundId) {
        lastEffect_ = soundId;
        ++effects_;
    }
    int EffectCount() const { return effects_; }
    int LastEffect() const { return lastEffect_; }

    float musicVolume = 1.0f;
    float effectVolume = 1.0f;

private:
    int clears_ = 0;
    int effects_ = 0;
    int lastEffect_ = 0;
};

}  // namespace Engine
