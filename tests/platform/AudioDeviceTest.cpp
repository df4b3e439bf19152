/*
 * Checks WAV encoding and decoding, and how the null audio device shares out its voices. Clips
 * come from one helper that fills them with a repeating ramp, so decoded samples can be compared
 * with the originals. The decoding tests start from a freshly encoded file and alter or cut it at
 * fixed offsets, so they depend on the encoder writing a 16-byte fmt body at offset 20 and the
 * data chunk at 36. The voice tests run on a stepped clock, so a voice ends after a counted number
 * of frames without a real wait.
 */
#include "host/AudioDevice.h"

#include "host/AudioData.h"
#include "host/FrameLoop.h"
#include "host/Time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::shared_ptr<Host::AudioClip> Clip(const char* name, float seconds, int channels = 1) {
    Host::AudioPcm pcm;
    pcm.channels = channels;
    pcm.sampleRate = 8000;
    // Frames are rounded down before the channel factor is applied, which keeps the sample count a
    // whole multiple of the channels: 0.5 s in stereo gives 4000 frames and 8000 samples.
    pcm.samples.resize(static_cast<std::size_t>(seconds * 8000) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = static_cast<std::int16_t>((i % 200) * 100 - 10000);
    return std::make_shared<Host::AudioClip>(name, Host::AudioFormat::Wav, std::move(pcm));
}

TEST(AudioDataTest, WavRoundTripsAndMalformedFilesAreRefused) {
    const auto clip = Clip("x", 0.5f, 2);
    const std::string wav = Host::EncodeWav(clip->pcm());
    ASSERT_EQ(Host::SniffAudio(wav), Host::AudioFormat::Wav);
    std::string error;
    auto back = Host::DecodeAudio(Host::AudioFormat::Wav, wav, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, clip->pcm().samples);
    EXPECT_FLOAT_EQ(back->length(), 0.5f);

    std::string huge = wav;
    // The size field is little-endian, so these four bytes read as 0x7FFFFFFF, far more than the
    // file holds.
    huge[40] = '\xFF', huge[41] = '\xFF', huge[42] = '\xFF', huge[43] = '\x7F';  // data size past the end
    std::string sixChannels = wav;
    // Offset 22 is the low byte of the channel count, so the 2 written by the encoder becomes 6.
    sixChannels[22] = 6;
    // The 30-byte cut ends inside the fmt body, while the 12-byte cut ends right after "WAVE" and
    // leaves no chunk at all, hence the different messages.
    const std::pair<std::string, std::string> bad[] = {{wav.substr(0, 30), "WAV chunk runs past the end"},
                                                       {huge, "WAV chunk runs past the end"},
                                                       {sixChannels, "WAV must have 1 or 2 channels"},
                                                       {wav.substr(0, 12), "WAV without data"}};
    for (const auto& [bytes, why] : bad) {
        EXPECT_FALSE(Host::DecodeAudio(Host::AudioFormat::Wav, bytes, &error));
        EXPECT_EQ(error, why);
    }
    EXPECT_FALSE(Host::DecodeAudio(Host::AudioFormat::Ogg, "OggS garbage", &error));
    EXPECT_FALSE(Host::SniffAudio("ID3 not ours"));
}

// The same samples in the extensible layout (fmt of 40 bytes, the format in the sub-format GUID),
// as OpenAL Soft's file writer and many editors save them.
TEST(AudioDataTest, ExtensibleWavDecodesByItsSubFormat) {
    const auto clip = Clip("x", 0.25f, 2);
    const std::string plain = Host::EncodeWav(clip->pcm());
    // Appends the low bytes of a value, lowest first: 22 in two bytes becomes 0x16, 0x00.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto build = [&](std::uint16_t subFormat) {
        std::string fmt = plain.substr(20, 16);  // the plain fmt body
        fmt[0] = '\xFE', fmt[1] = '\xFF';
        le(fmt, 22, 2);  // extension size
        le(fmt, 16, 2);  // valid bits
        le(fmt, 3, 4);   // front left and right
        le(fmt, subFormat, 2);
        // The explicit length is needed because the literal holds zero bytes and would otherwise
        // end at the first one. These 14 bytes follow the 2 of the sub-format, bringing fmt to 16
        // + 2 + 2 + 4 + 16 = 40.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        std::string body = "WAVEfmt ";
        le(body, static_cast<std::uint32_t>(fmt.size()), 4);
        body += fmt + plain.substr(36);  // the data chunk
        std::string file = "RIFF";
        le(file, static_cast<std::uint32_t>(body.size()), 4);
        return file + body;
    };
    std::string error;
    const auto back = Host::DecodeAudio(Host::AudioFormat::Wav, build(1), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, clip->pcm().samples);
    EXPECT_FALSE(Host::DecodeAudio(Host::AudioFormat::Wav, build(2), &error));  // ADPCM
    EXPECT_EQ(error, "WAV sample format unsupported");
}

class NullAudioDeviceTest : public ::testing::Test {
protected:
    Host::FrameLoop loop{std::make_unique<Host::SteppedClock>(0.1)};
    Host::NullAudioDevice device;
    // A lower number means a more important voice. Looping is the default so that voices hold
    // their slots until they are stopped or displaced.
    static Host::VoiceSettings Priority(int p, bool loop = true) {
        Host::VoiceSettings s;
        s.priority = p;
        s.loop = loop;
        return s;
    }
};

TEST_F(NullAudioDeviceTest, WhenVoicesRunOutTheLeastImportantYieldsToAnEqualOrMoreImportantNewcomer) {
    const auto clip = Clip("c", 1.0f);
    std::vector<std::uint64_t> voices;
    for (int i = 0; i < Host::AudioDevice::kVoices; ++i)
        voices.push_back(device.Play(1, clip, Priority(i == 5 ? 100 : 64)));
    EXPECT_EQ(device.playingVoices(), Host::AudioDevice::kVoices);
    // Less important than everything playing: dropped.
    EXPECT_EQ(device.Play(1, clip, Priority(120)), 0u);
    // As important as most: the least important (100) goes first, then the oldest 64.
    const auto a = device.Play(1, clip, Priority(64));
    EXPECT_NE(a, 0u);
    EXPECT_FALSE(device.IsPlaying(voices[5]));
    // The voice of priority 100 is already gone, so the choice falls among equals of 64, where the
    // oldest, voices[0], gives way.
    EXPECT_NE(device.Play(1, clip, Priority(10)), 0u);
    EXPECT_FALSE(device.IsPlaying(voices[0]));
    EXPECT_TRUE(device.IsPlaying(voices[1]));
    device.StopOwner(1);
    EXPECT_EQ(device.playingVoices(), 0);
}

TEST_F(NullAudioDeviceTest, AOneShotEndsAfterItsLengthOverItsPitchAndALoopDoesNot) {
    const auto clip = Clip("c", 0.5f);
    Host::VoiceSettings fast = Priority(0, false);
    // At double pitch the 0.5 s clip lasts 0.25 s, which is over by 0.3 s; at normal pitch it
    // would still be playing.
    fast.pitch = 2.0f;
    const auto once = device.Play(1, clip, fast);
    const auto looping = device.Play(2, clip, Priority(0));
    loop.Step(4);  // 0.3 s: the first frame has no delta
    EXPECT_FALSE(device.IsPlaying(once));
    EXPECT_TRUE(device.IsPlaying(looping));
    device.Stop(looping);
    EXPECT_FALSE(device.IsPlaying(looping));
}

}  // namespace
