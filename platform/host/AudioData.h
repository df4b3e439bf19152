#pragma once
// Decoded audio: 16-bit PCM, interleaved, and the two file forms bundles carry (OGG Vorbis, WAV).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

enum class AudioFormat { Ogg, Wav };

struct AudioPcm {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // frames x channels
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // Seconds.
    float length() const {
        return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

// The file's format from its first bytes; none for anything else.
std::optional<AudioFormat> SniffAudio(std::string_view bytes);
// PCM of an OGG Vorbis or a PCM WAV file (8, 16 or 32-bit float, 1 or 2 channels); none, with the
// reason in `error`, when the file is malformed. Files come with hot updates: nothing is trusted.
std::optional<AudioPcm> DecodeAudio(AudioFormat format, std::string_view bytes, std::string* error);
// A 16-bit PCM WAV file.
std::string EncodeWav(const AudioPcm& pcm);
// Peak of the absolute sample values over [from, to) seconds, 0 to 1.
float PeakLevel(const AudioPcm& pcm, float from, float to);

}  // namespace Host
