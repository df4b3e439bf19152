// Sound files arrive in bundles with hot updates: the OGG and WAV decoders must refuse anything
// malformed without reading out of bounds.
#include "host/AudioData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    for (Host::AudioFormat f : {Host::AudioFormat::Wav, Host::AudioFormat::Ogg}) {
        auto pcm = Host::DecodeAudio(f, bytes, &error);
        if (pcm && pcm->channels > 0) (void)Host::PeakLevel(*pcm, 0.0f, pcm->length());
    }
    return 0;
}
