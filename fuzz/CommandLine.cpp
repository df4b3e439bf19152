// Command lines as the battle library sends them, one per input line, through the handler into a
// two-camp battle world: frame lines move it, the rest are dispatched or logged and dropped.
#include "battle/LogicCmdHandler.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Debug.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    if (size > 4096) return 0;
    static Quor::LogicCmdHandler handler;
    Engine::BattleEntity world(2);
    world.SetCorrectFrameRate(0);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        handler.ProcessCmd(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    world.Dispose();
    return 0;
}
