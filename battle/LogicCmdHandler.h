#pragma once
// Parses the battle library's command lines ("cmd,frame,camp,payload...") and hands each to the processor
// registered for its number; the frame-number command 63 it handles itself. One handler per battle, made
// by MainLogic::Init. Main thread only.
#include "battle/commands/BaseCmdProcesser.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Quor {

// The command numbers the library sends.
enum class EN_BATTLE_DLL_TO_UI : int {
    ACT_TYPE_BUY = 1,
    ACT_TYPE_COMPOSE = 2,
    ACT_TYPE_COPY = 3,
    ACT_TYPE_CHANGE = 4,
    ACT_TYPE_DEL_HERO = 5,
    ACT_TYPE_MOD_HERO = 6,
    ACT_TYPE_ADD_HERO_BUFF = 7,
    ACT_TYPE_DEL_HERO_BUFF = 8,
    ACT_TYPE_ADD_MONSTER = 21,
    ACT_TYPE_DEL_MONSTER = 22,
    ACT_TYPE_RED_MONSTER_HP = 23,
    ACT_TYPE_MOD_MONSTER_DIST = 24,
    ACT_TYPE_ADD_MONSTER_BUFF = 25,
    ACT_TYPE_DEL_MONSTER_BUFF = 26,
    ACT_TYPE_WAVE_BOSS = 27,
    ACT_TYPE_KILL_MONSTER_ENERGY = 28,
    ACT_TYPE_APPEAR_BOSS = 29,
    ACT_TYPE_SKILL_SELECT_ACTOR = 41,
    ACT_TYPE_SKILL_ADD_PITFALL = 42,
    ACT_TYPE_SKILL_DELETE_PITFALL = 43,
    ACT_TYPE_PRE_SUPER_SKILL = 44,
    ACT_TYPE_TALENT_SKILL = 45,
    ACT_TYPE_MOD_PITFALL_DIST = 46,
    ACT_TYPE_MOD_TALENT_SKILL = 47,
    ACT_TYPE_SKILL_COOL_PITFALL = 48,
    ACT_TYPE_SKILL_ACTIVE_PITFALL = 49,
    ACT_TYPE_SKILL_BATTLE_POS_ADD_BUFF = 50,
    ACT_TYPE_MOD_PLAYER_MONEY = 61,
    ACT_TYPE_MOD_PLAYER_HP = 62,
    ACT_TYPE_FRAME_NUM = 63,
    ACT_TYPE_PURSUE_FRAME_STATE = 64,
    ACT_TYPE_RANDOM_GET = 65,
    ACT_TYPE_END = 66,
    ACT_TYPE_MOD_PLAYER_RANKING = 67,
    ACT_TYPE_SELECT_ATK_PLAYER = 68,
    ACT_TYPE_SURVIVAL_PHASES = 69,
};

using CmdProcesserFactory = std::unique_ptr<BaseCmdProcesser> (*)();

// One command number of the registry. Rows with the same factory share one processor instance.
struct LogicCmdInfo {
    int cmd;
    const char* name;          // "ACT_TYPE_..."
    const char* processer;     // the processor class; "" for 63, which the handler runs itself
    int minFields;             // fields of the whole line, command number included
    bool campIsCamp;           // the camp field names a camp of the battle (else it carries a value)
    bool needsWorld;           // the line acts on the battle world
    CmdProcesserFactory make;  // null while the class is not built: the number is then not processed
};

class LogicCmdHandler {
public:
    static constexpr int MaxCmd = 69;
    // The furthest a 63 may lead the world: an hour of battle.
    static constexpr int MaxFrameLead = 36000;

    // Every command number with its processor, minimum field count and camp rule.
    static std::span<const LogicCmdInfo> Table();

    // Builds the registry from `table` (each factory run once); a number listed twice is a programmer error
    // and aborts.
    explicit LogicCmdHandler(std::span<const LogicCmdInfo> table = Table());

    // Parses and dispatches one line. A malformed or short line, a camp outside the battle's camps, or a
    // line that needs the battle world while there is none is logged "process cmd error:{0}" and dropped.
    void ProcessCmd(std::string_view msg);

    // Fills args and the command number; false when a field is no decimal int32 (args then undefined).
    bool ParseParams(std::string_view data, int& cmd) { return ParsePlain(data, cmd) || ParseGeneral(data, cmd); }

    // The fields after the command number of the line parsed last; valid until the next parse.
    std::span<const int> args() const { return args_; }
    // The registered processor of a number, or null.
    BaseCmdProcesser* Processer(int cmd) const;
    // The row of a number, or null when the number is unknown.
    const LogicCmdInfo* Info(int cmd) const {
        return cmd < 0 || cmd > MaxCmd ? nullptr : processers_[static_cast<std::size_t>(cmd)].info;
    }

private:
    void ProcessFrame(std::string_view msg);

    struct Slot {
        const LogicCmdInfo* info = nullptr;
        BaseCmdProcesser* processer = nullptr;
    };
    std::array<Slot, MaxCmd + 1> processers_{};
    std::vector<std::unique_ptr<BaseCmdProcesser>> instances_;

    // The plain form of almost every line: at most InlineFields fields after the command number, each an
    // optional minus and one to nine digits, commas between, nothing else. It is read into `fields_` with
    // no check a longer number needs; a line of any other form goes to the general reader.
    static constexpr std::size_t InlineFields = 24;
    bool ParsePlain(std::string_view data, int& cmd);
    bool ParseGeneral(std::string_view data, int& cmd);
    std::array<int, InlineFields> fields_{};
    std::vector<int> spill_;     // the general reader's fields
    std::span<const int> args_;  // into fields_ or spill_
};

}  // namespace Quor
