#include "battle/LogicCmdHandler.h"

#include "battle/CmdInsEnd.h"
#include "battle/CmdPursueFrame.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/commands/CmdHero.h"
#include "battle/commands/CmdMonsterProcessers.h"
#include "battle/commands/CmdPlayer.h"
#include "battle/commands/CmdPreSuperSkill.h"
#include "battle/commands/CmdRandomGet.h"
#include "battle/commands/CmdSkillProcessers.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Quor {

namespace {

template <class T>
std::unique_ptr<BaseCmdProcesser> Make() {
    return std::make_unique<T>();
}

// The registry. A processor class not built yet has no factory: its numbers are logged as not processed.
// minFields counts the whole line: the highest payload index a processor reads, plus the command number.
constexpr LogicCmdInfo kTable[] = {
    {1, "ACT_TYPE_BUY", "CmdBuyHero", 8, true, true, &Make<CmdBuyHero>},
    {2, "ACT_TYPE_COMPOSE", "CmdAddHero", 7, true, true, &Make<CmdAddHero>},
    {3, "ACT_TYPE_COPY", "CmdAddHero", 7, true, true, &Make<CmdAddHero>},
    {4, "ACT_TYPE_CHANGE", "CmdChangeHeroCell", 5, true, true, &Make<CmdChangeHeroCell>},
    {5, "ACT_TYPE_DEL_HERO", "CmdDeleteHero", 4, true, true, &Make<CmdDeleteHero>},
    {6, "ACT_TYPE_MOD_HERO", "CmdAddHero", 7, true, true, &Make<CmdAddHero>},
    {7, "ACT_TYPE_ADD_HERO_BUFF", "CmdUpdateHeroBuff", 6, true, true, &Make<CmdUpdateHeroBuff>},
    {8, "ACT_TYPE_DEL_HERO_BUFF", "CmdUpdateHeroBuff", 6, true, true, &Make<CmdUpdateHeroBuff>},
    {21, "ACT_TYPE_ADD_MONSTER", "CmdAddMonster", 7, true, true, &Make<CmdAddMonster>},
    {22, "ACT_TYPE_DEL_MONSTER", "CmdDeleteMonster", 4, true, true, &Make<CmdDeleteMonster>},
    {23, "ACT_TYPE_RED_MONSTER_HP", "CmdModMonsterHp", 9, true, true, &Make<CmdModMonsterHp>},
    {24, "ACT_TYPE_MOD_MONSTER_DIST", "CmdModMonsterDist", 5, true, true, &Make<CmdModMonsterDist>},
    {25, "ACT_TYPE_ADD_MONSTER_BUFF", "CmdUpdateMonsterBuff", 6, true, true, &Make<CmdUpdateMonsterBuff>},
    {26, "ACT_TYPE_DEL_MONSTER_BUFF", "CmdUpdateMonsterBuff", 6, true, true, &Make<CmdUpdateMonsterBuff>},
    {27, "ACT_TYPE_WAVE_BOSS", "CmdWaveBoss", 4, false, true, &Make<CmdWaveBoss>},  // camp field: the wave id
    {28, "ACT_TYPE_KILL_MONSTER_ENERGY", "CmdModPlayerKillEnergy", 4, true, true, &Make<CmdModPlayerKillEnergy>},
    {29, "ACT_TYPE_APPEAR_BOSS", "CmdAppearBoss", 7, true, false, &Make<CmdAppearBoss>},
    {41, "ACT_TYPE_SKILL_SELECT_ACTOR", "CmdSkillSelectTarget", 11, true, true, &Make<CmdSkillSelectTarget>},
    {42, "ACT_TYPE_SKILL_ADD_PITFALL", "CmdSkillAddPitfall", 9, true, true, &Make<CmdSkillAddPitfall>},
    {43, "ACT_TYPE_SKILL_DELETE_PITFALL", "CmdSkillDeletePitfall", 4, true, true, &Make<CmdSkillDeletePitfall>},
    {44, "ACT_TYPE_PRE_SUPER_SKILL", "CmdPreSuperSkill", 3, true, false, &Make<CmdPreSuperSkill>},
    {45, "ACT_TYPE_TALENT_SKILL", "CmdTalentSkill", 4, true, true, &Make<CmdTalentSkill>},
    {46, "ACT_TYPE_MOD_PITFALL_DIST", "CmdModPitfallDist", 5, true, true, &Make<CmdModPitfallDist>},
    {47, "ACT_TYPE_MOD_TALENT_SKILL", "CmdModTalentId", 5, true, true, &Make<CmdModTalentId>},
    {48, "ACT_TYPE_SKILL_COOL_PITFALL", "CmdSkillCoolPitfall", 4, true, true, &Make<CmdSkillCoolPitfall>},
    {49, "ACT_TYPE_SKILL_ACTIVE_PITFALL", "CmdSkillActivePitfall", 4, true, true, &Make<CmdSkillActivePitfall>},
    {50, "ACT_TYPE_SKILL_BATTLE_POS_ADD_BUFF", "CmdPosAddBuff", 5, true, true, &Make<CmdPosAddBuff>},
    {61, "ACT_TYPE_MOD_PLAYER_MONEY", "CmdModPlayerMoney", 4, true, true, &Make<CmdModPlayerMoney>},
    {62, "ACT_TYPE_MOD_PLAYER_HP", "CmdModPlayerHP", 4, true, true, &Make<CmdModPlayerHP>},
    {63, "ACT_TYPE_FRAME_NUM", "", 3, false, true, nullptr},  // the handler's own
    {64, "ACT_TYPE_PURSUE_FRAME_STATE", "CmdPursueFrame", 3, false, true,
     &Make<CmdPursueFrame>},  // camp field: the state
    {65, "ACT_TYPE_RANDOM_GET", "CmdRandomGet", 3, false, false, &Make<CmdRandomGet>},
    // camp field: the winner, not checked, so any end line ends the battle
    {66, "ACT_TYPE_END", "CmdInsEnd", 3, false, false, &Make<CmdInsEnd>},
    {67, "ACT_TYPE_MOD_PLAYER_RANKING", "CmdModPlayerRanking", 5, true, true, &Make<CmdModPlayerRanking>},
    {68, "ACT_TYPE_SELECT_ATK_PLAYER", "CmdSelectAtkPlayer", 3, true, true,
     &Make<CmdSelectAtkPlayer>},                                                           // camp field: the target
    {69, "ACT_TYPE_SURVIVAL_PHASES", "CmdModPhase", 3, false, false, &Make<CmdModPhase>},  // camp field: the phase
};

constexpr int kFrameNum = static_cast<int>(EN_BATTLE_DLL_TO_UI::ACT_TYPE_FRAME_NUM);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The decimal digits from p on, up to the first other character or the end; p is left after them.
template <class U>
U ReadDigits(const char*& p, const char* end) {
    U value = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::span<const LogicCmdInfo> LogicCmdHandler::Table() { return kTable; }

LogicCmdHandler::LogicCmdHandler(std::span<const LogicCmdInfo> table) {
    spill_.reserve(InlineFields);
    for (const LogicCmdInfo& info : table) {
        if (info.cmd < 0 || info.cmd > MaxCmd || processers_[static_cast<std::size_t>(info.cmd)].info) {
            std::fprintf(stderr, "LogicCmdHandler: command %d registered twice or out of range\n", info.cmd);
            std::abort();
        }
        Slot& slot = processers_[static_cast<std::size_t>(info.cmd)];
        slot.info = &info;
        if (!info.make) continue;
        // One instance per processor class: rows with the same factory share it.
        for (const LogicCmdInfo& earlier : table) {
            if (&earlier == &info) break;
            if (earlier.make == info.make)
                slot.processer = processers_[static_cast<std::size_t>(earlier.cmd)].processer;
        }
        if (!slot.processer) {
            instances_.push_back(info.make());
            slot.processer = instances_.back().get();
        }
    }
}

BaseCmdProcesser* LogicCmdHandler::Processer(int cmd) const {
    if (cmd < 0 || cmd > MaxCmd) return nullptr;
    return processers_[static_cast<std::size_t>(cmd)].processer;
}

bool LogicCmdHandler::ParsePlain(std::string_view data, int& cmd) {
    // Nine digits never pass int32, so no field needs a range check. The fields go to an array, whose end
    // stays in a register: appending to a vector reloads and stores its end for every field.
    const char* p = data.data();
    const char* const end = p + data.size();
    std::size_t count = 0;
    int head = 0;
    for (;;) {
        const bool negative = p < end && *p == '-';
        p += negative;
        const char* const digits = p;
        const std::uint32_t value = ReadDigits<std::uint32_t>(p, end);
        if (static_cast<std::size_t>(p - digits) - 1 > 8) return false;  // none, or more than nine
        const int field = negative ? -static_cast<int>(value) : static_cast<int>(value);
        if (count == 0) {
            head = field;
        } else {
            if (count > InlineFields) return false;
            fields_[count - 1] = field;
        }
        ++count;
        if (p == end) break;
        if (*p != ',') return false;
        ++p;
    }
    cmd = head;
    args_ = std::span<const int>(fields_.data(), count - 1);
    return true;
}

bool LogicCmdHandler::ParseGeneral(std::string_view data, int& cmd) {
    spill_.clear();
    args_ = {};
    cmd = 0;
    // One pass over the line: each field is a signed 32-bit decimal with blanks around and one sign
    // allowed, nothing else, and ends at a comma or the end of the line. Leading zeros are skipped, so
    // more than ten digits left is out of range and the digits need no overflow check one by one.
    const char* p = data.data();
    const char* const end = p + data.size();
    bool first = true;
    for (;;) {
        while (p < end && IsBlank(*p)) ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        const char* const digits = p;
        while (p < end && *p == '0') ++p;
        const char* const significant = p;
        const std::uint64_t value = ReadDigits<std::uint64_t>(p, end);
        if (p == digits) return false;
        if (p - significant > 10) return false;
        if (p < end && *p != ',') {
            while (p < end && IsBlank(*p)) ++p;
            if (p < end && *p != ',') return false;
        }
        if (value > (negative ? static_cast<std::uint64_t>(INT32_MAX) + 1 : static_cast<std::uint64_t>(INT32_MAX)))
            return false;
        const int field = negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
        if (first) {
            cmd = field;
            first = false;
        } else {
            spill_.push_back(field);
        }
        if (p == end) {
            args_ = spill_;
            return true;
        }
        ++p;  // the comma
    }
}

void LogicCmdHandler::ProcessCmd(std::string_view msg) {
    QUOR_ASSERT_MAIN_THREAD("LogicCmdHandler::ProcessCmd");
    int cmd = 0;
    if (!ParseParams(msg, cmd)) {
        Engine::EngineLogger::LogErrorFormat("process cmd error:{0}", msg);
        return;
    }
    const LogicCmdInfo* info = Info(cmd);
    BaseCmdProcesser* processer = info ? processers_[static_cast<std::size_t>(cmd)].processer : nullptr;
    if (!info || (!processer && cmd != kFrameNum)) {
        Engine::EngineLogger::LogErrorFormat("ProcessCmd dont process,data:{0}", msg);
        return;
    }
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const int fields = static_cast<int>(args_.size()) + 1;
    bool bad = fields < info->minFields || (info->needsWorld && !world);
    if (!bad && info->campIsCamp && world) {
        const int camp = args_[1];
        bad = camp < 0 || camp >= world->Summoners().CampCount();
    }
    if (bad) {
        Engine::EngineLogger::LogErrorFormat("process cmd error:{0}", msg);
        return;
    }
    if (cmd == kFrameNum) {
        ProcessFrame(msg);
        return;
    }
    processer->Process(cmd, args_, msg);
}

void LogicCmdHandler::ProcessFrame(std::string_view msg) {
    QUOR_ASSERT_MAIN_THREAD("LogicCmdHandler::ProcessFrame");
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const int frame = args_[0];
    const int current = world->FrameRate();
    const std::int64_t delta = static_cast<std::int64_t>(frame) - current;
    // Dropped before the target or server frame moves: a negative target would be chased every engine
    // frame, a far one would run hours of frames in this call.
    if (frame < 0 || delta > MaxFrameLead) {
        Engine::EngineLogger::LogErrorFormat("process cmd error:{0}", msg);
        return;
    }
    if (delta < 0)
        Engine::EngineLogger::LogErrorFormat("Server Frame Error, Recv(Dll):{0}", msg);
    else if (delta != 1)
        Engine::EngineLogger::LogErrorFormat("Server Sync Frame Error,deltaFrame:{0},FrameRate:{1}, Recv(Dll):{2}",
                                             delta, current, msg);
    world->SetCorrectFrameRate(frame);
}

}  // namespace Quor
