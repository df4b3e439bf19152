#pragma once
// The seam inside the library between the entry points (lifecycle, delivery of command lines, the
// callback thread) and what decides the lines: the script replayer or the rules. One BattleLogic per
// battle, made by MainLogic_BattleInit and dropped by MainLogic_Release. Its calls all come from the entry
// points, one at a time, never while one of them is running.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Halvex {

// What a logic may ask of its battle.
class BattleHost {
public:
    virtual ~BattleHost() = default;
    // Queues one command line; lines are delivered in the order emitted, after the entry point returns
    // (or by the callback thread), never while the logic runs.
    virtual void Emit(std::string_view line) = 0;
    // The program's answer for a file ("hero.json", "PVPMap1.json"), copied; none when it has no such file
    // or no configuration callback was given.
    virtual std::optional<std::string> RequestConfig(std::string_view name) = 0;
};

class BattleLogic {
public:
    virtual ~BattleLogic() = default;
    // 0 = ready; else refused (the logic has logged why). `host` outlives the logic.
    virtual int Init(int battleType, BattleHost& host) = 0;
    // One whole battle frame (head and body), as handed to MainLogic_OnRcvMsg.
    virtual void OnFrame(int actorId, const std::uint8_t* frame, std::size_t length) = 0;
    // One operation line of the player, as handed to MainLogic_SendCmd.
    virtual void OnOperation(std::string_view line) = 0;
    virtual void Start(bool reconnect) = 0;
    virtual void OnDisconnect() = 0;
};

// The rules register their maker here (a static registrar in their own source); without one, a battle
// without a script is refused.
using LogicFactory = std::unique_ptr<BattleLogic> (*)();
void RegisterRules(LogicFactory factory);
LogicFactory RegisteredRules();

// The script replayer over the rows of `script` ("frame<TAB>line" per row).
std::unique_ptr<BattleLogic> MakeScriptLogic(std::string script);

// One line on the library's log (stderr), prefixed "Halvex: ".
void Log(std::string_view line);

}  // namespace Halvex
