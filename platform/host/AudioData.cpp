/*
 * Turns WAV and OGG Vorbis bytes held in memory into interleaved 16-bit samples, writes such
 * samples back out as WAV, and measures their peak. DecodeAudio picks one of two decoders. The WAV
 * one walks the chunks itself, while the OGG one lets vorbisfile pull bytes through callbacks over
 * an in-memory cursor. Both hand back whole frames of one or two channels, stop at the same length
 * limit, and report a refusal through Fail, which yields an empty result.
 */
#include "host/AudioData.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Host {
namespace {

// Little-endian: bytes 44 AC 00 00 (hex) give 0xAC44, that is 44100. The casts through unsigned
// char keep bytes above 0x7F from sign-extending into the higher ones. There is no bounds check,
// so the caller must have at + 4 bytes available.
std::uint32_t U32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Longest clip accepted: ten minutes of stereo at 48 kHz.
constexpr std::size_t kMaxSamples = 10u * 60u * 48000u * 2u;

// Lets a decoder refuse in a single return statement; `error` may be null when the caller doesn't
// want the reason.
std::optional<AudioPcm> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// Walks the chunks after the 12-byte header, skipping unknown ones, and returns at the first data
// chunk. The fmt chunk must come before it, since the samples can't be read without their layout.
std::optional<AudioPcm> DecodeWav(std::string_view b, std::string* error) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return Fail(error, "not a WAV file");
    std::size_t at = 12;
    int channels = 0, rate = 0, bits = 0, format = 0;
    bool haveFmt = false;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t size = U32(b, at + 4);
        at += 8;
        // The loop condition guarantees at <= b.size() here, so the subtraction can't wrap,
        // whereas at + size might on a narrow size_t.
        if (size > b.size() - at) return Fail(error, "WAV chunk runs past the end");
        if (id == "fmt ") {
            if (size < 16) return Fail(error, "WAV fmt chunk too short");
            format = U16(b, at);
            channels = U16(b, at + 2);
            // A rate above the int range turns negative here and is then refused by the range
            // check in the data branch.
            rate = static_cast<int>(U32(b, at + 4));
            bits = U16(b, at + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
            if (format == 0xFFFE) format = size >= 40 ? U16(b, at + 24) : 0;
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) return Fail(error, "WAV data before fmt");
            if (channels < 1 || channels > 2) return Fail(error, "WAV must have 1 or 2 channels");
            if (rate < 1000 || rate > 192000) return Fail(error, "WAV sample rate out of range");
            const bool pcm = format == 1 && (bits == 8 || bits == 16);
            const bool flt = format == 3 && bits == 32;
            if (!pcm && !flt) return Fail(error, "WAV sample format unsupported");
            const std::size_t width = static_cast<std::size_t>(bits / 8);
            const std::size_t count = size / width;
            // Checked before the resize, so a huge file is refused without allocating its samples.
            if (count > kMaxSamples) return Fail(error, "WAV too long");
            AudioPcm out;
            out.channels = channels;
            out.sampleRate = rate;
            // Drops a trailing partial frame: 5 stereo samples become 4.
            out.samples.resize(count - count % static_cast<std::size_t>(channels));
            for (std::size_t i = 0; i < out.samples.size(); ++i) {
                const std::size_t p = at + i * width;
                if (bits == 8) {
                    // 8-bit WAV is unsigned with silence at 128, so 0 becomes -32768, 128 becomes
                    // 0 and 255 becomes 32512.
                    out.samples[i] = static_cast<std::int16_t>((static_cast<unsigned char>(b[p]) - 128) * 256);
                } else if (bits == 16) {
                    out.samples[i] = static_cast<std::int16_t>(U16(b, p));
                } else {
                    float f;
                    const std::uint32_t u = U32(b, p);
                    std::memcpy(&f, &u, 4);
                    // NaN would pass through clamp and has no defined result in lround. Infinities
                    // become silence too, not full scale.
                    if (!std::isfinite(f)) f = 0.0f;
                    // Scaling by 32767 keeps +1.0 within 16 bits; 0.5 gives 16383.5, which rounds
                    // to 16384.
                    out.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
                }
            }
            return out;
        }
        // Chunks are padded to an even length that the size field leaves out: a size of 5 advances
        // by 6.
        at += size + (size & 1u);
    }
    return Fail(error, "WAV without data");
}

// Read position for the callbacks below. SeekCb and ReadCb keep at <= bytes.size(), which the
// subtraction in ReadCb relies on.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
};
// Follows fread: returns the count of items, not bytes, and 0 at the end of the data.
std::size_t ReadCb(void* ptr, std::size_t size, std::size_t n, void* source) {
    auto* r = static_cast<Reader*>(source);
    const std::size_t want = size * n;
    const std::size_t got = std::min(want, r->bytes.size() - r->at);
    std::memcpy(ptr, r->bytes.data() + r->at, got);
    r->at += got;
    return size ? got / size : 0;
}
int SeekCb(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at)
                                            : static_cast<ogg_int64_t>(r->bytes.size());
    const ogg_int64_t to = base + offset;
    // Landing exactly on the end is allowed, as with a real file; the next read then returns 0.
    if (to < 0 || to > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}
long TellCb(void* source) { return static_cast<long>(static_cast<Reader*>(source)->at); }

std::optional<AudioPcm> DecodeOgg(std::string_view b, std::string* error) {
    Reader reader{b};
    OggVorbis_File vf;
    // No close callback, because the reader is a local that owns nothing.
    const ov_callbacks cb{ReadCb, SeekCb, nullptr, TellCb};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) return Fail(error, "not an OGG Vorbis stream");
    // Built only after a successful open, so each later return releases the decoder state. Being
    // declared after `reader`, it runs while the reader still exists.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 2) return Fail(error, "OGG must have 1 or 2 channels");
    AudioPcm out;
    out.channels = info->channels;
    out.sampleRate = static_cast<int>(info->rate);
    char buffer[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 2-byte, signed samples. The result is in bytes: a full buffer of
        // 8192 holds 4096 samples, or 2048 stereo frames. Zero means the end and a negative value
        // an error, including a gap in the data, which refuses the whole file.
        const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) break;
        if (n < 0) return Fail(error, "OGG stream is corrupt");
        const std::size_t old = out.samples.size();
        if (old + static_cast<std::size_t>(n) / 2 > kMaxSamples) return Fail(error, "OGG too long");
        out.samples.resize(old + static_cast<std::size_t>(n) / 2);
        std::memcpy(out.samples.data() + old, buffer, static_cast<std::size_t>(n) / 2 * 2);
        // A stream whose later section changes its layout is refused rather than mixed up.
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != out.channels) return Fail(error, "OGG changes its channel count");
    }
    out.samples.resize(out.samples.size() - out.samples.size() % static_cast<std::size_t>(out.channels));
    return out;
}

}  // namespace

// Looks only at the signature, so a recognised file can still fail to decode.
std::optional<AudioFormat> SniffAudio(std::string_view bytes) {
    if (bytes.starts_with("OggS")) return AudioFormat::Ogg;
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WAVE") return AudioFormat::Wav;
    return std::nullopt;
}

std::optional<AudioPcm> DecodeAudio(AudioFormat format, std::string_view bytes, std::string* error) {
    return format == AudioFormat::Ogg ? DecodeOgg(bytes, error) : DecodeWav(bytes, error);
}

// Writes a 44-byte header and then the samples. The RIFF size leaves out its own first 8 bytes,
// hence 36 + dataSize: two stereo frames are 8 data bytes, a RIFF size of 44 and a file of 52
// bytes.
std::string EncodeWav(const AudioPcm& pcm) {
    std::string out;
    const auto dataSize = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    out += "RIFF";
    Put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(pcm.channels));
    Put32(out, static_cast<std::uint32_t>(pcm.sampleRate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    Put32(out, static_cast<std::uint32_t>(pcm.sampleRate * pcm.channels * 2));
    Put16(out, static_cast<std::uint16_t>(pcm.channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataSize);
    for (std::int16_t s : pcm.samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

float PeakLevel(const AudioPcm& pcm, float from, float to) {
    if (pcm.channels <= 0) return 0.0f;
    // Seconds to a frame index, truncated and held within 0 and the frame count, so times outside
    // the clip are harmless. At 48000 Hz, 0.5 s is frame 24000.
    const auto frame = [&](float t) {
        return std::min(pcm.frames(), static_cast<std::size_t>(std::max(0.0f, t) * static_cast<float>(pcm.sampleRate)));
    };
    int peak = 0;
    const auto ch = static_cast<std::size_t>(pcm.channels);
    for (std::size_t i = frame(from) * ch; i < frame(to) * ch; ++i)
        peak = std::max(peak, std::abs(int{pcm.samples[i]}));
    // Dividing by 32768 maps the lowest sample, -32768, to exactly 1. An empty range gives 0.
    return static_cast<float>(peak) / 32768.0f;
}

}  // namespace Host
