// The game's packaged sounds through a real OpenAL Soft device: its "wave" backend mixes in real
// time into a WAV file, which is read back and measured.
#include "AssetBundleFixture.h"
#include "app/DesktopSDK.h"
#include "app/SDKManager.h"
#include "app/SoundManager.h"
#include "config/ConfigDataGroupBase.h"
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "host/AudioData.h"
#include "host/AudioDevice.h"
#include "host/CommandLine.h"
#include "host/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr int kBattleMusic = 1;  // "music/Battle_PvP", a looping OGG bed
constexpr int kHit = 20;         // "sfx/Hit", a one-shot WAV

class SoundDeviceTest : public Testing::AssetBundleFixture {
protected:
    SoundDeviceTest() {
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        sdk.Init(Engine::SDKSettings{});
        Engine::ConfigDataGroupBase::DisposeAll();
    }
    ~SoundDeviceTest() override {
        ::unsetenv("ALSOFT_CONF");
        ::unsetenv("ALSOFT_DRIVERS");
        Engine::ConfigDataGroupBase::DisposeAll();
        Host::Audio::SetDevice(nullptr);
    }

    // Frames at the engine's 60 Hz, each held until its wall-clock time so that engine time and
    // the mixer's time agree.
    void RunFor(std::chrono::steady_clock::time_point start, double untilSeconds) {
        using namespace std::chrono;
        while (true) {
            const double now = duration<double>(steady_clock::now() - start).count();
            if (now >= untilSeconds) return;
            loop->Step();
            sound.Tick();
            std::this_thread::sleep_for(milliseconds(16));
        }
    }

    Engine::SDKManager sdk;
    Engine::SoundManager sound;
};

// Ends the process: 0 when the file shows the music and the hit, 1 with the reason otherwise.
[[noreturn]] void Verdict(bool ok, const std::string& text) {
    std::cerr << (ok ? "rendered: " : "render failed: ") << text << std::endl;
    std::_Exit(ok ? 0 : 1);
}

// OpenAL Soft reads its configuration once per process, so the rendering runs in a fresh one.
TEST_F(SoundDeviceTest, BattleMusicAndAHitRenderToTheWaveFileAtTheirTimes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::filesystem::path wav = dataDir / "render.wav";
            const std::filesystem::path conf = dataDir / "alsoft.conf";
            std::filesystem::create_directories(dataDir);
            std::ofstream(conf) << "drivers=wave\n[wave]\nfile=" << wav.string() << "\n";
            ::setenv("ALSOFT_CONF", conf.c_str(), 1);
            ::setenv("ALSOFT_DRIVERS", "wave", 1);

            const auto opened = std::chrono::steady_clock::now();
            std::unique_ptr<Host::AudioDevice> device = Host::Audio::OpenOpenAl();
            if (!device || !std::filesystem::exists(wav)) Verdict(false, "OpenAL Soft's wave backend did not open");
            Host::Audio::SetDevice(std::move(device));

            sound.Init();
            sound.InitManifest();
            sound.PlayMusic(kBattleMusic);
            RunFor(opened, 1.0);
            const double hitAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
            sound.PlayEffectWithoutLoop(kHit);
            RunFor(opened, 2.0);
            sound.Clear();
            Host::Audio::SetDevice(nullptr);  // closing the device finishes the file

            std::string error;
            const auto bytes = Host::ReadAllBytes(wav);
            if (!bytes) Verdict(false, "no file");
            const auto pcm = Host::DecodeAudio(Host::AudioFormat::Wav, *bytes, &error);
            if (!pcm) Verdict(false, error);
            if (pcm->length() < 1.9f) Verdict(false, "file too short");

            const float lead = Host::PeakLevel(*pcm, 0.0f, 0.02f);
            const float music = Host::PeakLevel(*pcm, 0.3f, 0.9f);
            const auto hit = static_cast<float>(hitAt);
            const float beforeHit = Host::PeakLevel(*pcm, hit - 0.4f, hit - 0.05f);
            const float atHit = Host::PeakLevel(*pcm, hit, hit + 0.15f);
            const std::string peaks = "lead " + std::to_string(lead) + " music " + std::to_string(music) +
                                      " before hit " + std::to_string(beforeHit) + " at hit " + std::to_string(atHit) +
                                      " (hit at " + std::to_string(hitAt) + " s)";
            // Nothing before the music has loaded, the bed in the first second, the hit above it.
            Verdict(lead < 0.01f && music > 0.05f && atHit > beforeHit * 1.3f, peaks);
        },
        ::testing::ExitedWithCode(0), "rendered: ");
}

TEST(PackedSoundTest, TheBattleMusicDecodesFromItsOggClip) {
    const std::string file = Host::CommandLine::DefaultPackagedPath() + "/android/sound/" +
                             Engine::SoundManager::BundleName("music/Battle_PvP");
    auto bundle = Host::AssetBundle::LoadFromFile(file);
    ASSERT_NE(bundle, nullptr) << file;
    auto clip = bundle->LoadAsset<Host::AudioClip>(Engine::SoundManager::AssetName("music/Battle_PvP"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->format(), Host::AudioFormat::Ogg);
    EXPECT_GT(clip->length(), 1.0f);
    EXPECT_GT(Host::PeakLevel(clip->pcm(), 0.0f, clip->length()), 0.05f);
}

}  // namespace
