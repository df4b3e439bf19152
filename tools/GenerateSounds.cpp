// Synthesises the game's sounds: one clip for every row of the sound table, so no row points at
// nothing. Looping music rows get a music bed (a chord progression over a pulse, OGG Vorbis, seamless at
// its loop point); the others short effects (tones, noise bursts, envelopes; WAV), shaped by the
// kind their file name says (hit, cast, meteor, click, win, lose) and varied by the name itself.
// Writes the clips and a bundle description of the sound folder: "voice/{lower Filename}.bin"
// holding one audio asset named after the part of Filename after its last "/".
//   quor_sound_gen <ConfigSound.txtpb> <output folder>
#include "config/ConfigSound.pb.h"
#include "host/AudioData.h"

#include <google/protobuf/text_format.h>
#include <nlohmann/json.hpp>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
// Samples per second. Times in seconds become sample indexes by multiplying with it and cutting
// the fraction, so 0.25 s is 5512 samples.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Changes ASCII letters only and leaves other bytes as they are, so the file names and bundle keys
// built from it do not depend on the machine's locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// Compares bytes as they stand, so both the text and the word must already be in lower case.
bool Has(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

// 32-bit FNV-1a. Unlike std::hash its result is fixed, so a name yields the same pitch, noise seed
// and stream serial on each run. Case matters here: callers pass the name unlowered.
std::uint32_t Seed(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A mixing buffer whose length is set once. Tone and Noise add to what is there, so sounds can
// overlap, and whatever would run past the end is dropped.
struct Mono {
    std::vector<float> s;
    explicit Mono(double seconds) : s(static_cast<std::size_t>(seconds * kRate), 0.0f) {}
    // Adds a sine whose frequency at time t is freq * (1 + glide * t). With freq 55 and glide -0.5
    // it has fallen to 27.5 Hz after one second. The start time must not be negative, as it is
    // converted to an unsigned index.
    void Tone(double at, double len, double freq, double amp, double decay, double glide = 0.0) {
        double phase = 0.0;
        for (std::size_t i = static_cast<std::size_t>(at * kRate); i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate - at;
            if (t >= len) break;
            // The level climbs for 5 ms (t * 200 reaches 1 at 0.005) before the decay takes over;
            // a tone starting at full level would click.
            const double env = std::min(1.0, t * 200.0) * std::exp(-t * decay);
            // The phase is summed sample by sample because the frequency moves; computing it
            // afresh from t and the current frequency would bend the pitch differently from the
            // glide asked for.
            phase += 2.0 * kPi * freq * (1.0 + glide * t) / kRate;
            s[i] += static_cast<float>(amp * env * std::sin(phase));
        }
    }
    // The generator is taken by reference, so a second call continues its sequence instead of
    // repeating the same noise.
    void Noise(double at, double len, double amp, double decay, std::mt19937& rng) {
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        float low = 0.0f;
        for (std::size_t i = static_cast<std::size_t>(at * kRate); i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate - at;
            if (t >= len) break;
            // A one-pole low-pass: each sample moves 30% of the way from the last value to a new
            // random one.
            low += 0.3f * (d(rng) - low);  // a little darker than white
            s[i] += static_cast<float>(amp * std::exp(-t * decay)) * low;
        }
    }
    Host::AudioPcm Pcm() const {
        Host::AudioPcm p;
        p.channels = 1;
        p.sampleRate = kRate;
        p.samples.reserve(s.size());
        // Overlapping sounds can add up past 1, so values are clamped before scaling. Full level
        // becomes 32000, which fits in 16 bits.
        for (float v : s)
            p.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32000.0f)));
        return p;
    }
};

// The first matching word decides, so the order of the tests matters. Matching runs over the whole
// name passed in, folders included, and a name without a known word falls through to the chirp at
// the end.
Mono Effect(const std::string& name) {
    const std::string l = Lower(name);
    std::mt19937 rng(Seed(name));
    // One of twelve semitone steps from 220 Hz up to about 415 Hz, chosen by the name. The death
    // sound and the chirp use it, while the noisy kinds vary through rng; click, win and lose use
    // neither and sound alike for any name.
    const double base = 220.0 * std::pow(2.0, static_cast<double>(Seed(name) % 12) / 12.0);
    if (Has(l, "click")) {
        Mono m(0.08);
        m.Tone(0, 0.08, 1800, 0.5, 60);
        return m;
    }
    // Must stay ahead of the tests for "meteor" and "hit", since this word contains both.
    if (Has(l, "meteorhit")) {
        Mono m(1.2);
        m.Noise(0, 1.2, 0.9, 3.5, rng);
        m.Tone(0, 1.0, 55, 0.6, 4, -0.5);
        return m;
    }
    if (Has(l, "meteor")) {
        Mono m(1.0);
        m.Noise(0, 1.0, 0.4, 1.5, rng);
        m.Tone(0, 1.0, 400, 0.3, 2, -0.6);
        return m;
    }
    if (Has(l, "hit")) {
        Mono m(0.25);
        m.Noise(0, 0.25, 0.8, 18, rng);
        m.Tone(0, 0.2, 140, 0.5, 20);
        return m;
    }
    // Four overlapping notes start 0.3 s apart. Winning climbs 0, 4, 7 and 12 semitones from 330
    // to 660 Hz; losing goes down by three quarters of those steps, ending 9 semitones lower at
    // about 196 Hz. A name with both words counts as a win.
    if (Has(l, "win") || Has(l, "lose")) {
        const bool win = Has(l, "win");
        Mono m(2.0);
        const double steps[] = {0, 4, 7, 12};
        for (int i = 0; i < 4; ++i) {
            const double semis = win ? steps[i] : -steps[i] * 0.75;
            m.Tone(i * 0.3, 1.2, 330.0 * std::pow(2.0, semis / 12.0), 0.35, 2.5);
        }
        return m;
    }
    if (Has(l, "death") || Has(l, "die")) {
        Mono m(0.6);
        // The glide takes the pitch down to about half of base by the end: 1 - 0.8 * 0.6 = 0.52.
        m.Tone(0, 0.6, base, 0.5, 5, -0.8);
        m.Noise(0, 0.3, 0.3, 10, rng);
        return m;
    }
    // Casts, buys, merges and the rest: a rising chirp with a shimmer.
    Mono m(0.4);
    // Over 0.4 s the glide raises the pitch by a factor of 1.48, for example from 440 to about 651
    // Hz. The second, quieter tone enters 0.05 s later, a fifth above.
    m.Tone(0, 0.4, base * 2, 0.45, 7, 1.2);
    m.Tone(0.05, 0.35, base * 3, 0.2, 9, 1.2);
    return m;
}

// Four bars of chords over a pulse; every tone ends inside the bed, so the loop point is silent-safe.
Mono MusicBed(const std::string& name) {
    // Seconds per beat. Sixteen beats make a bed of 8 s, or 176400 samples.
    const double beat = 0.5;
    Mono m(16 * beat);
    const bool minor = Has(Lower(name), "pve");
    const double roots[] = {110.0, 87.31, 130.81, 98.0};
    for (int bar = 0; bar < 4; ++bar) {
        const double root = roots[bar];
        // Three semitones above the root give a minor chord, four a major one: over 110 Hz that is
        // about 130.8 or 138.6 Hz.
        const double third = root * std::pow(2.0, (minor ? 3.0 : 4.0) / 12.0);
        // Each chord stops 0.05 s before its bar ends, the last one at 7.95 s. Three chord tones
        // at 0.12 and a pulse at 0.25 add up to at most 0.61, so the bed is not clipped in Pcm.
        for (double f : {root, third, root * 1.5}) m.Tone(bar * 4 * beat, 4 * beat - 0.05, f, 0.12, 0.6);
        for (int b = 0; b < 4; ++b) m.Tone((bar * 4 + b) * beat, beat - 0.05, root / 2, 0.25, 6);
    }
    // Fade the last few milliseconds so the seam never clicks.
    const std::size_t edge = kRate / 100;
    // Counts back from the end: the last sample is multiplied by 0, the one 219 places earlier by
    // 219/220.
    for (std::size_t i = 0; i < edge; ++i) m.s[m.s.size() - 1 - i] *= static_cast<float>(i) / edge;
    return m;
}

// Encodes the whole clip into an Ogg stream held in memory. The caller supplies the serial, which
// main takes from the file name rather than a clock, so a rerun does not change the stream's id.
std::string EncodeOgg(const Host::AudioPcm& pcm, std::uint32_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.sampleRate, 0.4f) != 0) throw std::runtime_error("vorbis init");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // Dropping the top bit keeps the serial from turning negative as an int.
    ogg_stream_init(&os, static_cast<int>(serial & 0x7FFFFFFF));
    std::string out;
    ogg_page og;
    ogg_packet op, oc, ocode;
    vorbis_analysis_headerout(&vd, &vc, &op, &oc, &ocode);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &oc);
    ogg_stream_packetin(&os, &ocode);
    // Flushing forces the three header packets out even though their page is not full. Vorbis in
    // Ogg needs the audio to begin on a fresh page.
    while (ogg_stream_flush(&os, &og) != 0) {
        out.append(reinterpret_cast<const char*>(og.header), static_cast<std::size_t>(og.header_len));
        out.append(reinterpret_cast<const char*>(og.body), static_cast<std::size_t>(og.body_len));
    }
    const std::size_t frames = pcm.frames();
    std::size_t at = 0;
    bool eos = false;
    // Runs until the page marked as the stream's end is written, not merely until the samples run
    // out. For 176400 frames that is 172 chunks of 1024, one of 272, then a pass with n at 0 that
    // closes the stream.
    while (!eos) {
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input is over; it then releases what
            // it holds back and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder owns this buffer and wants one array per channel, while pcm.samples
            // interleaves the channels.
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buf[c][i] =
                        pcm.samples[(at + i) * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)] /
                        32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // A chunk may yield no block or several, as the encoder buffers input until it has enough
        // for its window.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here: the block goes through the bitrate manager, which hands out
            // the packets below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // Yields a page once enough data has gathered or the final packet is in, so small
                // packets share pages.
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    out.append(reinterpret_cast<const char*>(og.header), static_cast<std::size_t>(og.header_len));
                    out.append(reinterpret_cast<const char*>(og.body), static_cast<std::size_t>(og.body_len));
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The block goes before the encoder state it belongs to, and vorbis_info last, because the
    // state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Leaves a file with the same bytes untouched, so its modification time stays and steps that
// depend on it need not run again. A missing file fails the stream test and is written, its
// folders being created first.
void WriteIfChanged(const fs::path& file, const std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == bytes) return;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

// Returns 2 for wrong arguments, 1 when reading, encoding or writing throws, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quor_sound_gen <ConfigSound.txtpb> <output folder>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        Config::ConfigSound table;
        // The stream is tested as well because an unopened file leaves the text empty, which could
        // pass as a table without rows.
        if (!in || !google::protobuf::TextFormat::ParseFromString(text.str(), &table))
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const fs::path out = argv[2];
        nlohmann::json bundles = nlohmann::json::object();
        for (const auto& entry : table.data()) {
            const Config::ConfigSoundUnit& row = entry.value();
            const std::string& file = row.filename();
            if (file.empty()) continue;
            const std::string bundle = "voice/" + Lower(file) + ".bin";
            // Keys are in lower case, so names differing only in case share a clip too. The first
            // such row settles the asset's spelling and whether it is music.
            if (bundles.contains(bundle)) continue;  // rows sharing a file share its clip
            const auto slash = file.rfind('/');
            // "Music/PveMain" gives the asset "PveMain" with its case kept, but the bundle
            // "voice/music/pvemain.bin".
            const std::string asset = slash == std::string::npos ? file : file.substr(slash + 1);
            // Both conditions are needed: a looping row outside music/ or a row in music/ that
            // does not loop gets a short effect.
            const bool music = row.loop() != 0 && Lower(file).starts_with("music/");
            const Mono mono = music ? MusicBed(file) : Effect(file);
            const std::string rel = "sound/" + Lower(file) + (music ? ".ogg" : ".wav");
            WriteIfChanged(out / rel, music ? EncodeOgg(mono.Pcm(), Seed(file)) : Host::EncodeWav(mono.Pcm()));
            // The description lies in bundles/ beside sound/, hence the step up before the clip's
            // path.
            bundles[bundle] = {{"assets", {{{"name", asset}, {"type", "audio"}, {"file", "../" + rel}}}}};
        }
        const nlohmann::json description = {{"folder", "android/sound"}, {"bundles", bundles}};
        // Written after the clips, so a clip that fails leaves the previous description in place.
        WriteIfChanged(out / "bundles" / "sound.json", description.dump(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quor_sound_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
