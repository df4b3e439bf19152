/*
 * Exercises a SoundManager against a null audio device that records every call, so playback is
 * judged by the call text, the manager's voice counts and the reference counts of sound bundles.
 * The fixture writes a sound table and one bundle per row, then initialises the manager. A test
 * then issues requests and runs frames in one of two ways: Settle waits until pending loads are
 * done, and Tick advances a given span of engine time for fades and for the return of finished
 * voices. Requests made before Settle are still loading, which several cases depend on.
 */
#include "app/SoundManager.h"

#include "AssetBundleFixture.h"
#include "app/AssetManager.h"
#include "common/LogCapture.h"
#include "common/TableFiles.h"
#include "config/ConfigDataGroupBase.h"
#include "config/ConfigSound.pb.h"
#include "host/AssetBundle.h"
#include "host/AudioData.h"
#include "host/AudioSource.h"
#include "host/Time.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Engine::SoundEffect;
using Testing::AssetBundleFixture;

// Volume and priority are on a 0 to 100 scale: 80 reaches the device as 0.80. A limit of 0 caps
// nothing, as row 10 shows: its group limit is 0, yet two of its voices play side by side.
struct RowSpec {
    int id;
    const char* file;
    int loop, volume, priority, group, groupLimit, singleLimit;
};

// Sounds of the fixture: a loop of 1 s, one-shots of 0.2 s.
constexpr RowSpec kRows[] = {
    {1, "music/Bed", 1, 60, 100, 0, 0, 0},  {2, "music/Other", 1, 50, 100, 0, 0, 0},
    {10, "sfx/Loop", 1, 80, 50, 0, 0, 2},   {11, "sfx/LoopLow", 1, 80, 20, 0, 0, 2},
    {20, "sfx/GroupA", 1, 70, 50, 7, 2, 0}, {21, "sfx/GroupB", 1, 70, 10, 7, 2, 0},
    {30, "sfx/Hit", 0, 80, 40, 0, 0, 0},
};

class SoundManagerTest : public AssetBundleFixture {
protected:
    // The device goes in first so that the manager's sources play on the recorder. The table, the
    // bundles and the manifest must all be on disk before Init and InitManifest, and DisposeAll
    // drops config cached by an earlier test so that lookups see this table.
    SoundManagerTest() {
        Host::Audio::SetDevice(std::make_unique<Host::NullAudioDevice>());
        device().SetRecording(true);
        Config::ConfigSound table;
        std::map<std::string, std::vector<std::string>> manifest;
        for (const RowSpec& r : kRows) {
            auto* entry = table.add_data();
            entry->set_key(r.id);
            Config::ConfigSoundUnit& u = *entry->mutable_value();
            u.set_id(r.id);
            u.set_filename(r.file);
            u.set_loop(r.loop);
            u.set_volume(r.volume);
            u.set_priority(r.priority);
            u.set_pitch(100);
            // A looped voice shows this 25 as pan 0.50 and the reverb 10 as 0.10. One-shots ignore
            // both and play with pan 0.00 and reverb 1.00.
            u.set_stereopan(25);
            u.set_reverbzonemix(10);
            u.set_killgroup(r.group);
            u.set_killgrouplimit(r.groupLimit);
            u.set_killsinglelimit(r.singleLimit);
            const std::string file = r.file;
            const std::string bundle = Engine::SoundManager::BundleName(file);
            Host::BundleWriter w;
            w.Add(Engine::SoundManager::AssetName(file), Host::AssetType::Audio, Clip(r.loop ? 1.0f : 0.2f));
            WriteFile(packaged / "android/sound" / bundle, w.Finish());
            manifest[bundle] = {};
        }
        Testing::WriteTableFile(installed, table);
        Engine::ConfigDataGroupBase::DisposeAll();
        Manifest(manifest, "sound");
        sound.Init();
        sound.InitManifest();
    }
    // The manager is cleared while its device is still installed, since stopping voices goes
    // through that device.
    ~SoundManagerTest() override {
        sound.Clear();
        Engine::ConfigDataGroupBase::DisposeAll();
        Host::Audio::SetDevice(nullptr);
    }
    // Mono samples of constant level at 8000 Hz, so 0.2 s becomes 1600 samples and 1 s becomes
    // 8000.
    static std::string Clip(float seconds) {
        Host::AudioPcm pcm;
        pcm.channels = 1;
        pcm.sampleRate = 8000;
        pcm.samples.assign(static_cast<std::size_t>(seconds * 8000), 1000);
        return Host::EncodeWav(pcm);
    }
    static Host::AudioDevice& device() { return Host::Audio::Device(); }
    // Frames until every sound load has completed (music loads are tracked by nothing else, so
    // the loaders must stay idle over several frames).
    void Settle() {
        // Counts quiet frames in a row. One busy frame sets it back to 0, so a load that starts
        // just after another ends is still waited for.
        int idle = 0;
        ASSERT_TRUE(FramesUntil([&] {
            const bool quiet = sound.assetManager()->loadsInFlight() == 0 && sound.loadingCount() == 0 &&
                               sound.assetManager()->assetLoadsInProgress() == 0 &&
                               sound.assetManager()->bundleLoadsInProgress() == 0;
            idle = quiet ? idle + 1 : 0;
            return idle >= 5;
        }));
    }
    // Converts seconds to whole frames at 60 Hz by rounding: 0.1 s is 6 frames and 0.05 s is 3.
    // The engine steps first so that the manager's Tick sees the new frame's time.
    void Tick(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            loop->Step();
            sound.Tick();
        }
    }
    // Matches only at the start of a recorded call, so "Play" counts every clip while "Play Hit"
    // counts that one.
    int Calls(const std::string& prefix) const {
        const auto& c = device().calls();
        return static_cast<int>(
            std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    // The field holds the time at which the fade ends, and 0 means no fade. A stale handle yields
    // no voice and so counts as not fading.
    bool Fading(Engine::SoundEffectHandle h) const { return sound.Voice(h) && sound.Voice(h)->fTimeFadeOut != 0.0; }

    Engine::SoundManager sound;
};

// The scales run in opposite directions: row 100 is the most important and becomes source 0. The
// result is 128 - 1.28 * row as a whole number, so 33 gives 85.76 and is expected as 86.
TEST_F(SoundManagerTest, SourcePriorityOfARowPriority) {
    const std::pair<int, int> cases[] = {{100, 0}, {50, 64}, {0, 128}, {75, 32}, {25, 96}, {33, 86}, {1, 127}};
    for (auto [row, source] : cases) EXPECT_EQ(Engine::SoundManager::SourcePriority(row), source) << row;
    EXPECT_EQ(Engine::SoundManager::BundleName("sfx/UI/Click"), "voice/sfx/ui/click.bin");
    EXPECT_EQ(Engine::SoundManager::AssetName("sfx/UI/Click"), "Click");
    EXPECT_EQ(Engine::SoundManager::AssetName("Click"), "Click");
}

TEST_F(SoundManagerTest, EffectsVolumeAtTheThresholdMutesAndJustAboveItPlays) {
    // Below 0.1 effects are refused outright: the caller gets an empty handle and no voice is
    // created.
    sound.SetSoundVolume(0.09f);
    EXPECT_FALSE(sound.PlayEffect(10));
    sound.PlayEffectWithoutLoop(30);
    Settle();
    EXPECT_EQ(Calls("Play"), 0);
    EXPECT_EQ(sound.runningCount(), 0u);

    sound.SetSoundVolume(0.1f);
    auto voice = sound.PlayEffect(10);
    EXPECT_TRUE(voice);
    Settle();
    ASSERT_EQ(Calls("Play sfx"), 0);  // clips are named by their asset
    // The volume is the row's 0.8 times the setting of 0.1, and priority 64 comes from the row's
    // 50.
    EXPECT_EQ(device().calls().back(), "Play Loop vol=0.08 pitch=1.00 pan=0.50 rev=0.10 prio=64 loop=1");
    EXPECT_EQ(sound.runningCount(), 1u);
}

TEST_F(SoundManagerTest, UnknownIdsAndAMissingManifestPlayNothing) {
    EXPECT_FALSE(sound.PlayEffect(999));
    sound.PlayMusic(999);
    EXPECT_EQ(sound.musicSoundId(), 0);
    // Init alone is not enough: without InitManifest both effects and music are refused, even for
    // ids that are in the table.
    Engine::SoundManager bare;  // no manifest
    bare.Init();
    EXPECT_FALSE(bare.PlayEffect(10));
    bare.PlayMusic(1);
    EXPECT_EQ(bare.musicSoundId(), 0);
    bare.Clear();
    sound.Init();
}

TEST_F(SoundManagerTest, NameLimitFadesTheOldestVoiceOfEqualOrLowerPriorityOnly) {
    auto a = sound.PlayEffect(10);
    Settle();
    auto b = sound.PlayEffect(10);
    Settle();
    EXPECT_FALSE(Fading(a));  // two of a limit of two
    EXPECT_FALSE(Fading(b));
    // Row 10 allows two voices of the same name, so the third pushes out the oldest one of equal
    // priority.
    auto c = sound.PlayEffect(10);
    Settle();
    EXPECT_TRUE(Fading(a));
    EXPECT_FALSE(Fading(b));
    EXPECT_FALSE(Fading(c));
    EXPECT_EQ(sound.fadingCount(), 1u);
    const SoundEffect* victim = sound.Voice(a);
    EXPECT_FLOAT_EQ(victim->fVolumeFadeOutInit, 0.8f);
    Tick(0.1);
    // The fade lasts 0.5 s and is linear, so this is the fraction still to go. With 0.3 s left it
    // is 0.6 and the volume is 0.8 * 0.6 = 0.48. The check above zero makes sure the sample falls
    // inside the fade.
    const double left = (victim->fTimeFadeOut - Host::Time::time()) / 0.5;
    ASSERT_GT(left, 0.0);
    EXPECT_NEAR(victim->audioSource->volume(), 0.8 * left, 0.001);
    // This passes the end of the fade, where the voice leaves both the fading and the running list
    // and becomes finished, ready for reuse.
    Tick(0.5);
    EXPECT_EQ(sound.fadingCount(), 0u);
    EXPECT_EQ(sound.runningCount(), 2u);
    EXPECT_EQ(sound.finishedCount(), 1u);
    EXPECT_FALSE(device().IsPlaying(0));
}

TEST_F(SoundManagerTest, ALowerPriorityNewcomerFindsNoVictimAndEveryVoiceKeepsPlaying) {
    auto a = sound.PlayEffect(20);
    auto b = sound.PlayEffect(20);
    Settle();
    // Only voices of equal or lower priority may be displaced. Against two voices of priority 50
    // the newcomer finds none, yet it still plays, so three voices run over a limit of two.
    auto low = sound.PlayEffect(21);  // priority 10 against 50s, group limit 2
    Settle();
    EXPECT_EQ(sound.runningCount(), 3u);
    EXPECT_EQ(sound.fadingCount(), 0u);
    for (auto h : {a, b, low}) EXPECT_FALSE(Fading(h));
    // A newcomer of the same priority does displace the oldest: one load served both, the last
    // requested starting first.
    auto c = sound.PlayEffect(20);
    Settle();
    EXPECT_TRUE(Fading(b));
    EXPECT_FALSE(Fading(a));
    EXPECT_FALSE(Fading(c));
}

TEST_F(SoundManagerTest, MusicZeroMeansOneAndTheSameIdOnlyAdjustsTheVolume) {
    sound.PlayMusic(0);
    EXPECT_EQ(sound.musicSoundId(), 1);
    Settle();
    ASSERT_TRUE(sound.musicSource()->isPlaying());
    EXPECT_EQ(sound.musicSource()->clip->name(), "Bed");
    EXPECT_FLOAT_EQ(sound.musicSource()->volume(), 0.6f);
    const int loads = Refs("voice/music/bed.bin");
    // Cleared here so that the counts below cover only the volume change and the repeated request,
    // which together cause a single Update.
    device().ClearCalls();
    sound.SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(sound.musicSource()->volume(), 0.3f);
    sound.PlayMusic(1);
    Settle();
    EXPECT_EQ(Calls("Play"), 0);
    EXPECT_EQ(Calls("Update"), 1);
    EXPECT_EQ(Refs("voice/music/bed.bin"), loads);
}

TEST_F(SoundManagerTest, MutingStopsTheMusicAndUnmutingReloadsItFromItsBundle) {
    sound.PlayMusic(1);
    Settle();
    EXPECT_EQ(Refs("voice/music/bed.bin"), 1);
    // Muting gives up the clip's bundle as well as stopping the source, so the reference count
    // falls from 1 to 0 at once.
    sound.SetMusicVolume(0.05f);
    EXPECT_FALSE(sound.musicSource()->isPlaying());
    EXPECT_EQ(sound.musicSoundId(), 0);
    EXPECT_EQ(Refs("voice/music/bed.bin"), 0);
    sound.SetMusicVolume(0.5f);
    // The id is back before any frame has run, while the source plays only after the reload has
    // finished.
    EXPECT_EQ(sound.musicSoundId(), 1);
    Settle();
    EXPECT_TRUE(sound.musicSource()->isPlaying());
    EXPECT_EQ(Refs("voice/music/bed.bin"), 1);
}

TEST_F(SoundManagerTest, MusicRequestedWhileMutedStartsOnUnmute) {
    sound.SetMusicVolume(0.0f);
    // The request starts nothing but is remembered, and unmuting then loads it.
    sound.PlayMusic(2);
    Settle();
    EXPECT_FALSE(sound.musicSource()->isPlaying());
    sound.SetMusicVolume(1.0f);
    Settle();
    ASSERT_TRUE(sound.musicSource()->isPlaying());
    EXPECT_EQ(sound.musicSource()->clip->name(), "Other");
}

TEST_F(SoundManagerTest, ALateMusicLoadIsDroppedAndItsBundleReleased) {
    sound.PlayMusic(1);
    sound.PlayMusic(2);  // before the first load is done
    Settle();
    EXPECT_EQ(sound.musicSource()->clip->name(), "Other");
    EXPECT_EQ(Refs("voice/music/bed.bin"), 0);
    EXPECT_EQ(Refs("voice/music/other.bin"), 1);
    sound.StopMusic();
    EXPECT_EQ(Refs("voice/music/other.bin"), 0);
}

TEST_F(SoundManagerTest, FadeOutStopMusicLowersTheVolumeThenStops) {
    sound.PlayMusic(1);
    Settle();
    sound.FadeOutStopMusic(1.0f);
    Tick(0.5);
    // Half of a 1 s fade from 0.6 leaves 0.3. Each frame lowers the volume by 0.01, so the
    // tolerance allows about three frames.
    EXPECT_NEAR(sound.musicSource()->volume(), 0.3f, 0.03f);
    // Together with the first half this makes 66 frames, past the 60 of the fade.
    Tick(0.6);
    EXPECT_EQ(sound.musicSoundId(), 0);
    EXPECT_FALSE(sound.musicSource()->isPlaying());
    EXPECT_EQ(sound.lastMusicSoundId(), 1);
}

TEST_F(SoundManagerTest, TwoOneShotsInAFrameGiveOneLoadAndOnePlayThenTheCacheServes) {
    // The counter is not reset between tests, so only the difference from this value counts.
    const auto opened = Host::AssetBundle::filesOpened();
    sound.PlayEffectWithoutLoop(30);
    sound.PlayEffectWithoutLoop(30);
    Settle();
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + 1);
    EXPECT_EQ(Calls("Play Hit"), 1);
    EXPECT_EQ(Refs("voice/sfx/hit.bin"), 0);  // the clip stays cached, the bundle goes
    sound.PlayEffectWithoutLoop(30);
    // Checked without Settle: the cached clip plays within the call itself.
    EXPECT_EQ(Calls("Play Hit"), 2);
    Settle();
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + 1);
    // Only the volume follows the row here. Its priority of 40 would give 77, but one-shots play
    // at 32.
    EXPECT_EQ(device().calls().back(), "Play Hit vol=0.80 pitch=1.00 pan=0.00 rev=1.00 prio=32 loop=0");
}

TEST_F(SoundManagerTest, AVoiceStoppedWhileLoadingNeverPlays) {
    auto v = sound.PlayEffect(10);
    // No frame has run since the request, so its load is still pending when the stop arrives.
    sound.StopEffect(v);
    Settle();
    EXPECT_EQ(Calls("Play"), 0);
    EXPECT_EQ(sound.runningCount(), 0u);
    EXPECT_EQ(Refs("voice/sfx/loop.bin"), 0);  // the completed load let go of its bundle
}

TEST_F(SoundManagerTest, AStaleHandleStopsNothingThatAnotherCallerNowOwns) {
    auto first = sound.PlayEffect(10);
    Settle();
    sound.StopEffect(first);
    // A stopped voice reaches the finished list only through the manager's Tick, and the reuse
    // below needs it there.
    Tick(0.05);
    ASSERT_EQ(sound.finishedCount(), 1u);
    auto second = sound.PlayEffect(10);  // reuses the finished voice
    EXPECT_EQ(sound.finishedCount(), 0u);
    sound.StopEffect(first);
    // No Settle precedes this, so the second voice must have started at once from a clip already
    // loaded.
    EXPECT_TRUE(sound.Voice(second)->audioSource->isPlaying());
    EXPECT_FALSE(sound.Voice(first));
    sound.StopEffect(second);
    EXPECT_FALSE(sound.Voice(second)->audioSource->isPlaying());
}

TEST_F(SoundManagerTest, ClearEmptiesEveryListAndReleasesOneReferencePerLoad) {
    auto a = sound.PlayEffect(10);
    auto b = sound.PlayEffect(10);  // served by the same load
    Settle();
    EXPECT_EQ(Refs("voice/sfx/loop.bin"), 1);
    sound.PlayEffect(10);  // a third: fades the first
    Settle();
    EXPECT_EQ(sound.fadingCount(), 1u);
    sound.PlayEffect(20);  // still loading at the clear
    sound.Clear();
    // The counts are unsigned, so a sum of zero proves that each list is empty.
    EXPECT_EQ(sound.runningCount() + sound.finishedCount() + sound.loadingCount() + sound.fadingCount(), 0u);
    EXPECT_EQ(Refs("voice/sfx/loop.bin"), 0);
    EXPECT_FALSE(sound.Voice(a));
    EXPECT_FALSE(sound.Voice(b));
    // Frames must go on after the clear so that the pending load can complete and drop its
    // reference.
    Settle();
    Frame();
    // The voice that was loading is gone with its scene object, and its late load let go.
    EXPECT_EQ(Refs("voice/sfx/groupa.bin"), 0);
    EXPECT_EQ(Calls("Play GroupA"), 0);
    EXPECT_EQ(device().playingVoices(), 0);
}

}  // namespace
