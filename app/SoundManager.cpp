/*
 * Plays one piece of music at a time, looping effects on voices of their own, and one-shot effects
 * through a single shared source. A request finds its config row, loads the clip's bundle
 * asynchronously, and starts playing in the completion. Tick must run regularly: it advances fades
 * and moves finished voices to a list from which PlayEffect reuses them. The voices are owned by
 * voices_, while the running, finished, loading and fading lists hold plain pointers into it. Init
 * must come before InitManifest, and nothing plays until the manifest is there.
 */
#include "app/SoundManager.h"

#include "app/AssetBundleInfo.h"
#include "app/AssetManager.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigSound.pb.h"
#include "engine/ConstDefine.h"
#include "engine/EngineLogger.h"
#include "host/Asset.h"
#include "host/AudioSource.h"
#include "host/GameObject.h"
#include "host/Time.h"
#include "host/Transform.h"
#include "util/MainThread.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Voices that loop never finish by themselves.
constexpr double kLoopForever = 1000000000.0;

// Voices and pending loads keep the returned pointer, so the table must stay in place while they
// exist.
const Config::ConfigSoundUnit* Row(int id) { return ConfigDataGroup<Config::ConfigSoundUnit>::Instance()->Get(id); }

// Rows hold percentages: a master of 0.5 and a row volume of 80 give 0.4. Pan uses the factor
// 0.02, so a row value of 25 gives 0.5 and 50 gives 1.0.
void ApplyRow(Host::AudioSource& source, const Config::ConfigSoundUnit& row, float master, bool loop) {
    source.loop = loop;
    source.SetVolume(master * static_cast<float>(row.volume()) * 0.01f);
    source.priority = SoundManager::SourcePriority(row.priority());
    source.pitch = static_cast<float>(row.pitch()) * 0.01f;
    source.panStereo = static_cast<float>(row.stereopan()) * 0.02f;
    source.reverbZoneMix = static_cast<float>(row.reverbzonemix()) * 0.01f;
    source.rolloffMode = Host::AudioRolloffMode::Linear;
}

// Whether `bundle` is BundleName(filename), without building it (this runs on every effect).
bool IsBundleOf(const std::string& bundle, const std::string& filename) {
    constexpr std::string_view head = "voice/", tail = ".bin";
    // The exact length is tested first, which keeps the index below in range: "UI/Click" needs 6 +
    // 8 + 4 = 18 characters. The letter folding must stay the same as in BundleName, or finished
    // voices would no longer be found for reuse.
    if (bundle.size() != head.size() + filename.size() + tail.size()) return false;
    if (!std::string_view(bundle).starts_with(head) || !std::string_view(bundle).ends_with(tail)) return false;
    for (std::size_t i = 0; i < filename.size(); ++i) {
        char c = filename[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (bundle[head.size() + i] != c) return false;
    }
    return true;
}

}  // namespace

// Reverses the scale: row priority 0 gives 128, 50 gives 64 and 100 gives 0.
int SoundManager::SourcePriority(int rowPriority) {
    return static_cast<int>(std::lround(128.0 - 1.28 * static_cast<double>(rowPriority)));
}

// Only the letters A to Z are lowered and folders are kept: "UI/Click" becomes
// "voice/ui/click.bin".
std::string SoundManager::BundleName(const std::string& filename) {
    std::string lower = filename;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return "voice/" + lower + ".bin";
}

// Keeps the letter case, unlike the bundle name: "UI/Click" gives "Click".
std::string SoundManager::AssetName(const std::string& filename) {
    const auto slash = filename.rfind('/');
    return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

SoundManager::SoundManager() {
    m_lstSoundEffectRuning.reserve(64);
    m_lstSoundEffectOut.reserve(64);
    m_lstSoundEffectLoading.reserve(64);
    m_lstSoundEffectFadeOut.reserve(64);
}

// Load completions hold the alive flag weakly and test it before they touch this object, so those
// still in flight do nothing after destruction.
SoundManager::~SoundManager() {
    *alive_ = false;
    if (Instance == this) Instance = nullptr;
}

void SoundManager::Init() {
    QUOR_ASSERT_MAIN_THREAD("SoundManager::Init");
    Instance = this;
    // Clear runs before the host test, so a repeated Init silences the music and drops all voices
    // but keeps the host object and its two sources.
    Clear();
    if (host_) return;
    Host::GameObject* object = Host::GameObject::Create("SoundManager");
    Host::GameObject::DontDestroyOnLoad(object);
    host_ = object->AddComponent<LoaderBehaviour>();
    auto source = [&](const char* name, bool loop, int priority) {
        Host::GameObject* child = Host::GameObject::Create(name);
        child->transform()->SetParent(object->transform(), false);
        auto* s = child->AddComponent<Host::AudioSource>();
        s->loop = loop;
        s->priority = priority;
        return s;
    };
    audioSoundBG = source("Music", true, 0);
    audioSoundFx = source("Effects", false, 32);
}

// Needs the host made by Init, since the asset manager is built on that behaviour; without it the
// call does nothing.
void SoundManager::InitManifest() {
    if (!host_) return;
    m_assetManager = std::make_unique<AssetManager>(host_.Get(), std::string(ConstDefine::osDir) + "/sound/", "sound");
    m_assetManager->DoNotReleaseTitle = "";
    m_assetManager->Init();
}

bool SoundManager::HasManifest() const { return m_assetManager && m_assetManager->Manifest(); }

Host::AudioSource* SoundManager::musicSource() const { return audioSoundBG.Get(); }
Host::AudioSource* SoundManager::effectSource() const { return audioSoundFx.Get(); }

// A slot alone does not identify a voice, because a finished voice is reused in place and Clear
// starts the slots again from 0. The generation keeps counting through both, so an old handle
// gives null instead of another sound.
SoundEffect* SoundManager::Find(SoundEffectHandle h) const {
    if (!h || h.slot >= voices_.size() || !voices_[h.slot]) return nullptr;
    SoundEffect* v = voices_[h.slot].get();
    return v->generation == h.generation ? v : nullptr;
}

const SoundEffect* SoundManager::Voice(SoundEffectHandle h) const { return Find(h); }

void SoundManager::Remove(std::vector<SoundEffect*>& list, const SoundEffect* voice) {
    list.erase(std::remove(list.begin(), list.end(), voice), list.end());
}

// ---- music ----

void SoundManager::PlayMusic(int soundId) {
    QUOR_ASSERT_MAIN_THREAD("SoundManager::PlayMusic");
    if (!HasManifest() || !audioSoundBG) return;
    // Id 0 falls back to sound 1, so a stored current id is never 0, the value StopMusic uses for
    // no music.
    const int id = soundId == 0 ? 1 : soundId;
    const Config::ConfigSoundUnit* row = Row(id);
    if (!row) return;
    if (m_fMusicVolume <= MIN_SOUND_THRESHOLD) {
        // Kept, so that raising the volume starts it.
        m_nMusicSoundIDLast = id;
        return;
    }
    if (id != m_nMusicSoundID) {
        // Must come before the new id is stored, because it sets the current id to 0. It also
        // empties musicBundle_, which the completion requires before it plays.
        StopMusic();
        m_nMusicSoundID = m_nMusicSoundIDLast = id;
        musicFadeSeconds_ = 0.0f;
        std::weak_ptr<bool> alive = alive_;
        m_assetManager->LoadAssetBundleInNameAsyn(
            BundleName(row->filename()), AssetName(row->filename()),
            [this, alive, id](const std::shared_ptr<AssetBundleInfo>& info, const std::string&,
                              const std::shared_ptr<Host::Asset>& asset, const std::any&) {
                if (auto a = alive.lock(); a && *a) OnAsyncLoadMusicDone(info, asset, id);
            });
        return;
    }
    // The same music is neither reloaded nor restarted; only its volume is brought up to date.
    const float volume = m_fMusicVolume * static_cast<float>(row->volume()) * 0.01f;
    if (audioSoundBG->volume() != volume) audioSoundBG->SetVolume(volume);
}

void SoundManager::OnAsyncLoadMusicDone(const std::shared_ptr<AssetBundleInfo>& info,
                                        const std::shared_ptr<Host::Asset>& asset, int soundId) {
    // Without a bundle there is nothing to unload.
    if (!info) return;
    const std::string bundle = info->assetBundleName;
    const Config::ConfigSoundUnit* row = Row(soundId);
    // A load overtaken by a newer request, a stop or a clear is not played.
    if (soundId != m_nMusicSoundID || !row || !audioSoundBG || !musicBundle_.empty()) {
        // Each delivered bundle that is not kept is unloaded here. Requests for 5, 7 and 5 again
        // can deliver 5, 7 and 5: the first 5 plays, 7 no longer matches the current id, and the
        // second 5 finds musicBundle_ already set.
        if (m_assetManager) m_assetManager->UnloadAssetBundle(bundle);
        return;
    }
    auto clip = std::dynamic_pointer_cast<Host::AudioClip>(asset);
    if (!clip) {
        EngineLogger::LogError("OnAsyncLoadMusicDone LoadAsset is null!" + row->filename());
        m_assetManager->UnloadAssetBundle(bundle);
        return;
    }
    musicBundle_ = bundle;
    audioSoundBG->clip = clip;
    ApplyRow(*audioSoundBG.Get(), *row, m_fMusicVolume, row->loop() != 0);
    audioSoundBG->priority = 0;  // the music's own; rows' priorities are for effects
    audioSoundBG->Play();
}

// Playback stops before the clip's bundle is unloaded. The current id becomes 0, so a load still
// in flight is refused on arrival, while m_nMusicSoundIDLast stays for SetMusicVolume to start
// again.
void SoundManager::StopMusic() {
    if (audioSoundBG) audioSoundBG->Stop();
    if (!musicBundle_.empty() && m_assetManager) m_assetManager->UnloadAssetBundle(musicBundle_);
    musicBundle_.clear();
    m_nMusicSoundID = 0;
    musicFadeSeconds_ = 0.0f;
}

void SoundManager::FadeOutStopMusic(float seconds) {
    if (!audioSoundBG) return;
    if (seconds <= 0.0f) {
        StopMusic();
        return;
    }
    // Only the starting point is recorded; Tick lowers the volume and finally calls StopMusic.
    // Zero or negative lengths were handled above, which also keeps Tick from dividing by zero.
    m_fMusicVolumeFadeOutInit = audioSoundBG->volume();
    musicFadeSeconds_ = seconds;
    musicFadeEnd_ = Host::Time::time() + seconds;
}

// Above the threshold this starts the last music again, or only adjusts its volume if it is still
// current. At or below the threshold the music is stopped and its bundle unloaded, not just muted.
void SoundManager::SetMusicVolume(float v) {
    m_fMusicVolume = v;
    if (v > MIN_SOUND_THRESHOLD)
        PlayMusic(m_nMusicSoundIDLast);
    else
        StopMusic();
}

// ---- effects ----

SoundEffectHandle SoundManager::PlayEffect(int soundId, bool forceNotLoop) {
    QUOR_ASSERT_MAIN_THREAD("SoundManager::PlayEffect");
    // Counted before any test, so refused requests are included.
    ++effectRequests_;
    lastEffect_ = soundId;
    const Config::ConfigSoundUnit* row = Row(soundId);
    if (!row || row->filename().empty() || !HasManifest() || m_fSoundVolume <= MIN_SOUND_THRESHOLD) return {};
    const std::string& name = row->filename();
    const bool loop = row->loop() != 0 && !forceNotLoop;
    // Finished voices still have their clip and bundle, so reuse needs no load. Such a voice may
    // also serve a request that does not loop, which then gets a real handle.
    for (auto it = m_lstSoundEffectOut.begin(); it != m_lstSoundEffectOut.end(); ++it) {
        SoundEffect* v = *it;
        if (!v->uiAssetbundle || !IsBundleOf(v->uiAssetbundle->assetBundleName, name)) continue;
        // The voice must leave this list before OnPlayEffect adds it to the running one. The erase
        // invalidates the iterator, which is harmless because the branch returns.
        m_lstSoundEffectOut.erase(it);
        v->cfgSound = row;
        v->bLoop = loop;
        v->generation = nextGeneration_++;  // the last owner's handle goes stale
        OnPlayEffect(*v);
        return {v->slot, v->generation};
    }

    if (loop) {
        auto voice = std::make_unique<SoundEffect>();
        voice->strName = name;
        voice->cfgSound = row;
        voice->bLoop = true;
        voice->generation = nextGeneration_++;
        // Slots are only appended, and DestroyVoice leaves a null in its place, so the indices in
        // other handles stay right until Clear.
        voice->slot = static_cast<std::uint32_t>(voices_.size());
        Host::GameObject* object = Host::GameObject::Create(name);
        if (host_) object->transform()->SetParent(host_->gameObject()->transform(), false);
        voice->object = object;
        voice->audioSource = object->AddComponent<Host::AudioSource>();
        // The lists can keep this pointer: moving the unique_ptr, or growing voices_, does not
        // move the voice itself.
        SoundEffect* v = voice.get();
        voices_.push_back(std::move(voice));
        // Must be computed before the new voice is added, or the voice would find itself and no
        // load would start. One load serves every voice waiting for the same name.
        const bool joining = std::any_of(m_lstSoundEffectLoading.begin(), m_lstSoundEffectLoading.end(),
                                         [&](const SoundEffect* o) { return o->strName == name; });
        m_lstSoundEffectLoading.push_back(v);
        if (!joining) {
            std::weak_ptr<bool> alive = alive_;
            m_assetManager->LoadAssetBundleInNameAsyn(
                BundleName(name), AssetName(name),
                [this, alive, name](const std::shared_ptr<AssetBundleInfo>& info, const std::string&,
                                    const std::shared_ptr<Host::Asset>& asset, const std::any&) {
                    if (auto a = alive.lock(); a && *a) OnLoopLoadDone(info, asset, name);
                });
        }
        // The handle works before the clip arrives: stopping it now makes the completion destroy
        // the voice instead of playing it.
        return {v->slot, v->generation};
    }

    const Util::FName key(name);
    auto found = m_dicFxAudioClips.find(key);
    // A cached clip plays at once. While the clip is still loading the request is only counted,
    // and the completion plays the clip once however many are waiting.
    if (found != m_dicFxAudioClips.end()) {
        if (found->second.clip)
            PlayOneShot(found->second.clip, *row);
        else
            ++found->second.pendingNum;
        return {};
    }
    // The entry with a null clip marks the load as running. It goes in before the load starts, so
    // later requests join it and the completion has an entry to fill.
    m_dicFxAudioClips.emplace(key, AudioInfo{nullptr, 1});
    std::weak_ptr<bool> alive = alive_;
    m_assetManager->LoadAssetBundleInNameAsyn(
        BundleName(name), AssetName(name),
        [this, alive, row](const std::shared_ptr<AssetBundleInfo>& info, const std::string&,
                           const std::shared_ptr<Host::Asset>& asset, const std::any&) {
            if (auto a = alive.lock(); a && *a) OnOneShotLoadDone(info, asset, row);
        });
    // One-shots share one source and have no voice, so the caller gets an empty handle and cannot
    // stop them through StopEffect.
    return {};
}

void SoundManager::PlayOneShot(const std::shared_ptr<Host::AudioClip>& clip, const Config::ConfigSoundUnit& row) {
    if (!audioSoundFx) return;
    audioSoundFx->PlayOneShot(clip, m_fSoundVolume * static_cast<float>(row.volume()) * 0.01f);
}

void SoundManager::OnOneShotLoadDone(const std::shared_ptr<AssetBundleInfo>& info,
                                     const std::shared_ptr<Host::Asset>& asset, const Config::ConfigSoundUnit* row) {
    if (!info) return;
    auto clip = std::dynamic_pointer_cast<Host::AudioClip>(asset);
    if (clip && row) {
        // No entry means that Clear ran during the load; the clip is then not played.
        auto found = m_dicFxAudioClips.find(Util::FName(row->filename()));
        if (found != m_dicFxAudioClips.end()) {
            found->second.clip = clip;
            found->second.pendingNum = 0;
            PlayOneShot(clip, *row);
        }
    }
    // Unloaded whether or not the clip was played; the map holds its own reference to the clip for
    // later requests.
    if (m_assetManager) m_assetManager->UnloadAssetBundle(info->assetBundleName);
}

void SoundManager::OnLoopLoadDone(const std::shared_ptr<AssetBundleInfo>& info,
                                  const std::shared_ptr<Host::Asset>& asset, const std::string& name) {
    auto clip = std::dynamic_pointer_cast<Host::AudioClip>(asset);
    bool held = false;
    std::vector<SoundEffect*> served;
    // Walks backwards because it erases. The matches are collected first, since starting or
    // destroying a voice changes these lists.
    for (auto i = m_lstSoundEffectLoading.size(); i-- > 0;) {
        SoundEffect* v = m_lstSoundEffectLoading[i];
        if (v->strName != name) continue;
        m_lstSoundEffectLoading.erase(m_lstSoundEffectLoading.begin() + static_cast<std::ptrdiff_t>(i));
        served.push_back(v);
    }
    for (SoundEffect* v : served) {
        if (v->bDestroy || !info || !clip || !v->audioSource) {
            // Never played: nothing else will reuse or release it.
            DestroyVoice(*v);
            continue;
        }
        v->uiAssetbundle = info;
        // One load must be matched by one unload, so only the first voice served holds the bundle.
        // With three voices waiting, one gets the flag and DestroyVoice does nothing to the bundle
        // for the other two.
        v->holdsBundle = !held;
        held = true;
        v->audioClip = clip;
        v->audioSource->clip = clip;
        OnPlayEffect(*v);
    }
    // Nobody took the bundle: the waiting voices were stopped or cleared, or the asset was no
    // audio clip.
    if (info && !held && m_assetManager) m_assetManager->UnloadAssetBundle(info->assetBundleName);
}

void SoundManager::OnPlayEffect(SoundEffect& voice) {
    const double now = Host::Time::time();
    // A reused voice may still carry the mark from StopEffect.
    voice.bDestroy = false;
    // A 3 second clip started at time 10 ends at 13, or at 1000000013 when it loops. Without a
    // clip the voice ends at the next Tick.
    voice.fTimeOut = voice.audioClip ? now + voice.audioClip->length() + (voice.bLoop ? kLoopForever : 0.0) : now;
    voice.fTimeFadeOut = 0.0;
    voice.fVolumeFadeOutInit = 0.0f;
    // A voice reused while its last fade ran must not keep fading.
    Remove(m_lstSoundEffectFadeOut, &voice);
    if (Host::AudioSource* source = voice.audioSource.Get()) {
        ApplyRow(*source, *voice.cfgSound, m_fSoundVolume, voice.bLoop);
        source->Play();
    }
    // Added before the limits are applied, because their count includes the new voice. A limit of
    // 0 in the row turns that check off.
    m_lstSoundEffectRuning.push_back(&voice);
    if (voice.cfgSound->killsinglelimit() != 0) ApplyLimit(voice, false, now);
    if (voice.cfgSound->killgroup() != 0) ApplyLimit(voice, true, now);
}

// Fades out at most one voice per call. The running list is in start order, so the victim is the
// oldest match whose priority is not above the new one's. With a limit of 2, a third voice makes
// the count 3 and one fades; if both others have higher priority, all three go on.
void SoundManager::ApplyLimit(SoundEffect& voice, bool byGroup, double now) {
    const Config::ConfigSoundUnit& row = *voice.cfgSound;
    int count = 0;
    SoundEffect* victim = nullptr;
    for (SoundEffect* v : m_lstSoundEffectRuning) {
        // Voices already fading are not counted, so they are not chosen twice.
        if (v->fTimeFadeOut != 0.0) continue;
        const bool same = byGroup ? v->cfgSound->killgroup() == row.killgroup() : v->strName == voice.strName;
        if (!same) continue;
        ++count;
        if (!victim && v != &voice && v->cfgSound->priority() <= row.priority()) victim = v;
    }
    const int limit = byGroup ? row.killgrouplimit() : row.killsinglelimit();
    if (count <= limit || !victim) return;
    const Host::AudioSource* source = voice.audioSource.Get();
    FadeOut(*victim, source ? source->volume() : m_fSoundVolume * static_cast<float>(row.volume()) * 0.01f, now);
}

void SoundManager::FadeOut(SoundEffect& victim, float fromVolume, double now) {
    victim.fTimeFadeOut = now + EFFECT_FADEOUT_TIME;
    victim.fVolumeFadeOutInit = fromVolume;
    // The voice expires exactly when its fade ends, so the same Tick that reaches volume 0 also
    // retires it.
    victim.fTimeOut = victim.fTimeFadeOut;
    m_lstSoundEffectFadeOut.push_back(&victim);
}

// A stale or empty handle is ignored. A running voice is silenced now and becomes reusable at the
// next Tick; one still loading is destroyed when its load completes.
void SoundManager::StopEffect(SoundEffectHandle handle) {
    SoundEffect* voice = Find(handle);
    if (!voice) return;
    voice->bDestroy = true;
    voice->fTimeOut = Host::Time::time();
    if (Host::AudioSource* source = voice->audioSource.Get()) source->Stop();
}

void SoundManager::Tick() {
    const double now = Host::Time::time();
    // Fades come before the expiry pass, so a voice has left the fade list by the time it is
    // offered for reuse. Walking backwards means an erase shifts only entries already visited.
    for (auto i = m_lstSoundEffectFadeOut.size(); i-- > 0;) {
        SoundEffect* v = m_lstSoundEffectFadeOut[i];
        const float left = std::max(static_cast<float>((v->fTimeFadeOut - now) / EFFECT_FADEOUT_TIME), 0.0f);
        if (Host::AudioSource* source = v->audioSource.Get()) source->SetVolume(left * v->fVolumeFadeOutInit);
        if (left == 0.0f)
            m_lstSoundEffectFadeOut.erase(m_lstSoundEffectFadeOut.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (musicFadeSeconds_ > 0.0f && audioSoundBG) {
        // The volume falls linearly: from 0.8 over 2 seconds, after 0.5 seconds 0.75 is left and
        // the volume is 0.6.
        const float left = std::max(static_cast<float>((musicFadeEnd_ - now) / musicFadeSeconds_), 0.0f);
        audioSoundBG->SetVolume(m_fMusicVolumeFadeOutInit * left);
        if (left == 0.0f) StopMusic();
    }
    for (auto i = m_lstSoundEffectRuning.size(); i-- > 0;) {
        SoundEffect* v = m_lstSoundEffectRuning[i];
        if (v->fTimeOut > now) continue;
        m_lstSoundEffectRuning.erase(m_lstSoundEffectRuning.begin() + static_cast<std::ptrdiff_t>(i));
        // A faded looping voice would otherwise go on at volume 0 and hold an output voice.
        if (Host::AudioSource* source = v->audioSource.Get()) source->Stop();
        // The voice keeps its clip, its bundle and its scene object until PlayEffect reuses it or
        // Clear destroys it.
        m_lstSoundEffectOut.push_back(v);
    }
}

void SoundManager::DestroyVoice(SoundEffect& voice) {
    if (voice.holdsBundle && voice.uiAssetbundle && m_assetManager)
        m_assetManager->UnloadAssetBundle(voice.uiAssetbundle->assetBundleName);
    if (Host::GameObject* object = voice.object.Get()) Host::GameObject::Destroy(object);
    // The lists hold plain pointers, so the voice must leave all of them before it is freed.
    Remove(m_lstSoundEffectRuning, &voice);
    Remove(m_lstSoundEffectOut, &voice);
    Remove(m_lstSoundEffectLoading, &voice);
    Remove(m_lstSoundEffectFadeOut, &voice);
    const std::uint32_t slot = voice.slot;
    // This frees the voice, so the reference passed in is dead afterwards. The vector keeps its
    // size, which lets Clear call this while iterating over it.
    if (slot < voices_.size()) voices_[slot].reset();
}

void SoundManager::Clear() {
    ++clears_;
    StopMusic();
    for (auto& v : voices_)
        if (v) DestroyVoice(*v);
    voices_.clear();
    m_lstSoundEffectRuning.clear();
    m_lstSoundEffectOut.clear();
    m_lstSoundEffectLoading.clear();
    m_lstSoundEffectFadeOut.clear();
    // Loads still in flight are not cancelled. Their completions find no entry or waiting voice,
    // unless a newer request has added one, and unload their bundle.
    m_dicFxAudioClips.clear();
}

}  // namespace Engine
