// The battle library's entry points, through the real libHalvex.so: a script taken from the input, then
// a sequence of calls (frames, operation lines, start, disconnect, a second battle) read from the rest.
#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"
#include "host/Debug.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Looks up an entry point by name and casts it to the given function type. The cast checks
// nothing, so the type and the name must belong together.
template <class Fn>
Fn Get(const char* name) {
    return reinterpret_cast<Fn>(Engine::NativeLibrary::Halvex().Resolve(name));
}

std::size_t g_lineBytes = 0;
// The library calls this for the lines it sends. Comparing strlen with the length also catches a
// NUL inside the line, which the first test alone would miss.
void OnLine(const char* line, uint32_t len) {
    // The line is NUL-terminated and holds `len` characters.
    if (line[len] != '\0' || std::strlen(line) != len) __builtin_trap();
    g_lineBytes += len;
}
// Answers every request with null, so no configuration text reaches the library from here.
const char* OnConfig(const char*, uint32_t) { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    static const auto create = Get<MainLogic_Create_t>("MainLogic_Create");
    static const auto initModule = Get<MainLogic_InitModule_t>("MainLogic_InitModule");
    static const auto battleInit = Get<MainLogic_BattleInit_t>("MainLogic_BattleInit");
    static const auto onRcvMsg = Get<MainLogic_OnRcvMsg_t>("MainLogic_OnRcvMsg");
    static const auto sendCmd = Get<MainLogic_SendCmd_t>("MainLogic_SendCmd");
    static const auto battleStart = Get<MainLogic_BattleStart_t>("MainLogic_BattleStart");
    static const auto onDisconnect = Get<MainLogic_OnDisconnect_t>("MainLogic_OnDisconnect");
    static const auto release = Get<MainLogic_Release_t>("MainLogic_Release");
    static const auto setScript = Get<Halvex_SetScript_t>("Halvex_SetScript");
    if (!create || !setScript || size < 2 || size > 8192) return 0;

    // [script length][script][calls...]; each call: [kind][length][bytes].
    const std::size_t scriptLength = std::min<std::size_t>(data[0] * 8u, size - 1);
    setScript(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(scriptLength));
    create();
    initModule(&OnConfig);
    battleInit(1, &OnLine);
    std::size_t at = 1 + scriptLength;
    std::vector<std::uint8_t> frame;
    // Both head bytes of a call must be present; this also keeps the subtraction in the next clamp
    // from wrapping below zero.
    while (at + 2 <= size) {
        const std::uint8_t kind = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + length;
        switch (kind % 7) {
            case 0: onRcvMsg(7, bytes, static_cast<uint16_t>(length)); break;
            case 1: {  // a well-formed head over the given body
                frame.assign(4, 0);
                // The low half is the total length with the head, the high half an id from 1004 to
                // 1006. Kind 1 with 3 body bytes gives length 7 and id 1005, stored as 07 00 ED 03
                // on a little-endian machine.
                const std::uint32_t head = static_cast<std::uint32_t>(length + 4) | (1004u + kind % 3) << 16;
                std::memcpy(frame.data(), &head, 4);
                frame.insert(frame.end(), bytes, bytes + length);
                onRcvMsg(7, frame.data(), static_cast<uint16_t>(frame.size()));
                break;
            }
            case 2: sendCmd(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length)); break;
            case 3: battleStart(length & 1); break;
            case 4: onDisconnect(); break;
            // Opens another battle over the current one without a release in between; the length
            // byte serves as its first argument.
            case 5:
                create();
                initModule(&OnConfig);
                battleInit(static_cast<int32_t>(length), &OnLine);
                break;
            case 6: {  // one tick
                // Same head layout as above: length 6, id 1006. The mask holds the last byte to
                // 127 at most, so the high bit that would announce another varint byte stays
                // clear.
                const std::uint8_t tick[6] = {6, 0, 0xEE, 0x03, 0x08, static_cast<std::uint8_t>(length & 0x7F)};
                onRcvMsg(7, tick, sizeof tick);
                break;
            }
        }
    }
    // The library stays loaded between inputs, so the battle is released and the script emptied
    // before this input's buffer goes back to the fuzzer.
    release();
    setScript(nullptr, 0);
    return 0;
}
