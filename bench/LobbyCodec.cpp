// Encode and decode throughput of the lobby schema codec, and of the same message through the
// Node.js peer (npm pomelo-protobuf) timed inside one node run, so both figures come from one
// run of this program. items_per_second compares the two. The Lua routes take the decode as text.
#include "net/codec/MsgDecoder.h"
#include "net/codec/MsgEncoder.h"
#include "tests/net/NodePeer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using NetDriver::JsonObject;

// Runs one fixed schema and message through the encoder, the decoder to an object and the decoder
// to text, and sets the Node.js peer's figures beside them. The local loops count one message per
// iteration. The peer benchmarks share a single node run, made on first use, and report its
// self-measured seconds as manual time. That run counts only if the peer's bytes equal ours, so
// both sides are known to do the same encoding work.
const JsonObject& Table() {
    static const JsonObject table = JsonObject::parse(R"({
      "2001": {
        "code": {"option": "required", "type": "uInt32", "tag": 1},
        "users": {"option": "repeated", "type": "User", "tag": 2},
        "note": {"option": "optional", "type": "string", "tag": 3},
        "__messages": {"User": {"uid": {"option": "required", "type": "uInt32", "tag": 1},
                                "nick": {"option": "optional", "type": "string", "tag": 2},
                                "lv": {"option": "optional", "type": "sInt32", "tag": 3},
                                "pos": {"option": "repeated", "type": "float", "tag": 4},
                                "items": {"option": "repeated", "type": "uInt32", "tag": 5},
                                "__messages": {}, "__tags": {"1": "uid", "2": "nick", "3": "lv", "4": "pos", "5": "items"}}},
        "__tags": {"1": "code", "2": "users", "3": "note"}
      }
    })");
    return table;
}

// Eight users exercise the nested and repeated fields. The last one has uid 100007, lv 23, pos
// 10.5 and -1.75, and items 1001, 1002 and 1010; such pos values are exact in a float, so no
// rounding enters the comparison.
const JsonObject& Msg() {
    static const JsonObject msg = [] {
        JsonObject m = {{"code", 200}, {"users", JsonObject::array()}, {"note", "weekly ranking"}};
        for (int i = 0; i < 8; ++i)
            m["users"].push_back({{"uid", 100000 + i},
                                  {"nick", "player" + std::to_string(i)},
                                  {"lv", 30 - i},
                                  {"pos", {1.5 * i, -0.25 * i}},
                                  {"items", {1001, 1002, 1003 + i}}});
        return m;
    }();
    return msg;
}

void BM_SchemaEncode(benchmark::State& state) {
    const NetDriver::MsgEncoder encoder(Table());
    std::vector<std::uint8_t> out;
    std::string error;
    for (auto _ : state) {
        // Clearing keeps the capacity, so after the first pass the buffer rarely has to grow and
        // the loop times the encoding.
        out.clear();
        if (!encoder.encode("2001", Msg(), out, &error)) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_SchemaDecode(benchmark::State& state) {
    const NetDriver::MsgEncoder encoder(Table());
    const NetDriver::MsgDecoder decoder(Table());
    // Encoded once before the loop, so only decoding is timed.
    const auto bytes = encoder.encode("2001", Msg());
    for (auto _ : state) {
        // The decoded object is built and destroyed within each pass, so both costs are in the
        // figure.
        auto msg = decoder.decode("2001", bytes->data(), bytes->size());
        if (!msg) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(msg);
    }
    state.SetItemsProcessed(state.iterations());
}

// What a Lua route takes: the payload written straight as JSON text.
void BM_SchemaDecodeText(benchmark::State& state) {
    const NetDriver::MsgEncoder encoder(Table());
    const NetDriver::MsgDecoder decoder(Table());
    const auto bytes = encoder.encode("2001", Msg());
    // Declared outside the loop so that its memory can be reused from pass to pass, unlike the
    // object in BM_SchemaDecode.
    std::string text;
    for (auto _ : state) {
        if (!decoder.decodeText("2001", bytes->data(), bytes->size(), text)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

// The seconds cover all iterations together, not one message. They are meaningful only when ok is
// true; otherwise error says why.
struct PeerFigures {
    bool ok = false;
    std::string error;
    double encodeSeconds = 0, decodeSeconds = 0;
    double iterations = 0;
};

// The static makes the node run happen once, whichever peer benchmark asks first; a failure is
// remembered too and is not retried.
const PeerFigures& Peer() {
    static const PeerFigures figures = [] {
        PeerFigures f;
        if (!Testing::NodePeer::Installed()) {
            f.error = "npm packages missing in tests/peers (run scripts/setup)";
            return f;
        }
        const int iterations = 30000;
        const JsonObject request = {{"server", Table()},
                                    {"client", Table()},
                                    {"bench", {{"route", "2001"}, {"msg", Msg()}, {"iterations", iterations}}}};
        const auto out = Testing::NodePeer::Run(request.dump(), f.error, 240);
        if (!out) return f;
        // With exceptions turned off, malformed text gives a discarded value, which the is_object
        // test below then rejects.
        const JsonObject answer = JsonObject::parse(*out, nullptr, false);
        if (!answer.is_object() || !answer.contains("encodeSeconds")) {
            f.error = "bad answer from the node peer";
            return f;
        }
        // The peer must produce the very bytes we do, or the comparison means nothing.
        const auto ours = NetDriver::MsgEncoder(Table()).encode("2001", Msg());
        std::string hex;
        for (std::uint8_t b : *ours) {
            static const char* digits = "0123456789abcdef";
            // High half first, in lower case: 200 gives 12 and 8, written "c8". The peer's string
            // must use the same form to compare equal.
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        if (answer["bytes"] != hex) {
            f.error = "the node peer encodes different bytes";
            return f;
        }
        // Set only after every check has passed, so each early return leaves it false.
        f.ok = true;
        f.encodeSeconds = answer["encodeSeconds"].get<double>();
        f.decodeSeconds = answer["decodeSeconds"].get<double>();
        f.iterations = iterations;
        return f;
    }();
    return figures;
}

void ReportPeer(benchmark::State& state, bool encode) {
    const PeerFigures& f = Peer();
    for (auto _ : state) {
        if (!f.ok) {
            state.SkipWithError(f.error.c_str());
            // SkipWithError does not leave the loop by itself, so the break is needed to avoid
            // reporting a time for a failed run.
            break;
        }
        // One iteration standing for the node run's whole loop.
        state.SetIterationTime(encode ? f.encodeSeconds : f.decodeSeconds);
    }
    // The single iteration stands for 30,000 messages: an encode time of 0.6 s would give 50,000
    // items per second, the same unit as the local loops.
    if (f.ok) state.SetItemsProcessed(static_cast<std::int64_t>(f.iterations));
}

void BM_NodePeerEncode(benchmark::State& state) { ReportPeer(state, true); }
void BM_NodePeerDecode(benchmark::State& state) { ReportPeer(state, false); }

}  // namespace

BENCHMARK(BM_SchemaEncode);
BENCHMARK(BM_SchemaDecode);
BENCHMARK(BM_SchemaDecodeText);
// Manual time takes the seconds from ReportPeer instead of the clock. One iteration is required:
// two would double the time while the item count stayed at 30,000, halving the rate.
BENCHMARK(BM_NodePeerEncode)->UseManualTime()->Iterations(1);
BENCHMARK(BM_NodePeerDecode)->UseManualTime()->Iterations(1);
BENCHMARK_MAIN();
