#pragma once
// Music and sound effects by sound id (rows of the sound table). Music has one source; looping
// effects get voices of their own, which can be stopped, limited per name and per group and faded;
// one-shots share one source and a clip cache. Bundles of the sound folder load on demand.
// Main thread only.
#include "host/Object.h"
#include "util/FName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Config {
class ConfigSoundUnit;
}
namespace Host {
class AudioClip;
class AudioSource;
class Asset;
class GameObject;
}  // namespace Host

namespace Engine {

class AssetBundleInfo;
class AssetManager;
class LoaderBehaviour;

// One looping voice. The manager owns it; callers hold a SoundEffectHandle.
class SoundEffect {
public:
    std::string strName;
    Host::Ref<Host::GameObject> object;
    Host::Ref<Host::AudioSource> audioSource;
    const Config::ConfigSoundUnit* cfgSound = nullptr;
    bool bLoop = false;
    std::shared_ptr<AssetBundleInfo> uiAssetbundle;
    // This voice holds the load's reference to uiAssetbundle (one voice per load does).
    bool holdsBundle = false;
    std::shared_ptr<Host::AudioClip> audioClip;
    double fTimeOut = 0.0;
    bool bDestroy = false;
    double fTimeFadeOut = 0.0;
    float fVolumeFadeOutInit = 0.0f;
    // Changes on every start, so an old handle stops nothing started since.
    std::uint32_t generation = 0;
    std::uint32_t slot = 0;
};

// A voice as a caller holds it; empty for "none".
struct SoundEffectHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
};

class SoundManager {
public:
    static constexpr float MIN_SOUND_THRESHOLD = 0.09f;
    static constexpr float EFFECT_FADEOUT_TIME = 0.5f;
    static inline SoundManager* Instance = nullptr;

    // The source priority of a row's Priority (higher row value, smaller source number).
    static int SourcePriority(int rowPriority);
    // "voice/{lower Filename}.bin"
    static std::string BundleName(const std::string& filename);
    // The part after the last "/".
    static std::string AssetName(const std::string& filename);

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Init();
    void InitManifest();
    void Tick();
    void Clear();

    void PlayMusic(int soundId);
    void StopMusic();
    void FadeOutStopMusic(float seconds);
    float musicVolume() const { return m_fMusicVolume; }
    void SetMusicVolume(float v);
    float soundVolume() const { return m_fSoundVolume; }
    void SetSoundVolume(float v) { m_fSoundVolume = v; }

    SoundEffectHandle PlayEffect(int soundId, bool forceNotLoop = false);
    void PlayEffectWithoutLoop(int soundId) { PlayEffect(soundId, true); }
    void StopEffect(SoundEffectHandle voice);

    // What was asked of the manager, played or not (diagnostics).
    int ClearCount() const { return clears_; }
    int EffectCount() const { return effectRequests_; }
    int LastEffect() const { return lastEffect_; }

    // For tests and tools.
    int musicSoundId() const { return m_nMusicSoundID; }
    int lastMusicSoundId() const { return m_nMusicSoundIDLast; }
    Host::AudioSource* musicSource() const;
    Host::AudioSource* effectSource() const;
    const SoundEffect* Voice(SoundEffectHandle h) const;
    std::size_t runningCount() const { return m_lstSoundEffectRuning.size(); }
    std::size_t finishedCount() const { return m_lstSoundEffectOut.size(); }
    std::size_t loadingCount() const { return m_lstSoundEffectLoading.size(); }
    std::size_t fadingCount() const { return m_lstSoundEffectFadeOut.size(); }
    AssetManager* assetManager() const { return m_assetManager.get(); }

private:
    struct AudioInfo {
        std::shared_ptr<Host::AudioClip> clip;
        int pendingNum = 0;
    };

    bool HasManifest() const;
    SoundEffect* Find(SoundEffectHandle h) const;
    void OnAsyncLoadMusicDone(const std::shared_ptr<AssetBundleInfo>& info, const std::shared_ptr<Host::Asset>& asset,
                              int soundId);
    void OnLoopLoadDone(const std::shared_ptr<AssetBundleInfo>& info, const std::shared_ptr<Host::Asset>& asset,
                        const std::string& name);
    void OnOneShotLoadDone(const std::shared_ptr<AssetBundleInfo>& info, const std::shared_ptr<Host::Asset>& asset,
                           const Config::ConfigSoundUnit* row);
    void PlayOneShot(const std::shared_ptr<Host::AudioClip>& clip, const Config::ConfigSoundUnit& row);
    void OnPlayEffect(SoundEffect& voice);
    void ApplyLimit(SoundEffect& voice, bool byGroup, double now);
    void FadeOut(SoundEffect& victim, float fromVolume, double now);
    void DestroyVoice(SoundEffect& voice);
    static void Remove(std::vector<SoundEffect*>& list, const SoundEffect* voice);

    Host::Ref<LoaderBehaviour> host_;
    Host::Ref<Host::AudioSource> audioSoundBG;
    Host::Ref<Host::AudioSource> audioSoundFx;
    std::unique_ptr<AssetManager> m_assetManager;

    float m_fMusicVolume = 1.0f;
    float m_fSoundVolume = 1.0f;
    int m_nMusicSoundID = 0;
    int m_nMusicSoundIDLast = 0;
    // The music's bundle while the music holds it (a load accepted and not yet released).
    std::string musicBundle_;
    float m_fMusicVolumeFadeOutInit = 0.0f;
    double musicFadeEnd_ = 0.0;
    float musicFadeSeconds_ = 0.0f;

    std::vector<std::unique_ptr<SoundEffect>> voices_;  // by slot
    std::vector<SoundEffect*> m_lstSoundEffectRuning;
    std::vector<SoundEffect*> m_lstSoundEffectOut;
    std::vector<SoundEffect*> m_lstSoundEffectLoading;
    std::vector<SoundEffect*> m_lstSoundEffectFadeOut;
    std::unordered_map<Util::FName, AudioInfo> m_dicFxAudioClips;
    std::uint32_t nextGeneration_ = 1;
    int clears_ = 0;
    int effectRequests_ = 0;
    int lastEffect_ = 0;
    // Load completions after the manager is gone do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Engine
