// Arguments and JSON texts from Lua into the exported operations: the input's first byte picks an
// operation, the rest is split at NUL bytes into its arguments, which a small Lua driver decodes
// (json.decode of each text, integers where they parse) and passes on in protected calls.
#include "app/LuaExports.h"

#include "app/GuiExports.h"
#include "app/UIGameClient.h"
#include "host/Debug.h"
#include "lua/LuaState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* kDriver = R"lua(
local ops = {
    function(a, b) return UI.UIGameClient.LobbyNetSend(math.tointeger(tonumber(a)) or 1, b) end,
    function(a) return json.encode(json.decode(a)) end,
    function(a, b) return Engine.Utils.GetInt(a), Engine.Utils.GetSplitStringByLast(a, b) end,
    function(a) return UI.UIGameClient.SelectAttackPattern(math.tointeger(tonumber(a)) or 0) end,
    function(a, b) return Engine.LocalDataManager.Instance end,
    function(a) return UI.UIClient.LuaCommand(a) end,
    function(a, b) return Gui.UIPackage.CreateObjectFromURL(a), Gui.UIPackage.GetItemURL(a, b) end,
    function(a) local ok, v = pcall(json.decode, a) if ok and type(v) == 'table' then return json.encode(v) end end,
}
function Fuzz(op, ...)
    local f = ops[op % #ops + 1]
    local args = { ... }
    for i = 1, #args do
        local ok, v = pcall(json.decode, args[i])
        if ok and (type(v) == 'string' or type(v) == 'number') then args[i] = tostring(v) end
    end
    return pcall(f, table.unpack(args))
end
)lua";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    if (size < 1 || size > 8192) return 0;
    static LuaBind::LuaState* lua = [] {
        auto* state = new LuaBind::LuaState();
        UI::RegisterEngineExports(*state);
        UI::RegisterGuiExports(*state);
        state->SetInstructionLimit(1'000'000);
        state->DoString(kDriver, "FuzzDriver");
        return state;
    }();
    std::vector<LuaBind::LuaValue> args{LuaBind::LuaValue(static_cast<int>(data[0]))};
    std::string current;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.emplace_back(current);
    lua->Call("Fuzz", args);
    return 0;
}
