/*
 * Turns table rows into the values a battle works with: skill ids, drop operations, strengthened
 * skills and states, monster strength, boss choices and visual offsets. Apart from
 * FindModeBaseUnit, which goes through the table holder, the functions work on the rows passed in
 * and keep no state between calls. Sums of row values wrap at 32 bits through Add32, and ratios
 * are per mille through ScalePerMille, where 1000 means unchanged. Incomplete rows are logged and
 * answered with a fallback value or an empty list.
 */
#include "config/ConfigRules.h"

#include "config/ConfigDataGroup.h"
#include "engine/EngineLogger.h"

#include <cmath>
#include <limits>

namespace Config {

namespace {

// Adds in unsigned arithmetic, where overflow wraps instead of being undefined: 2147483647 + 1
// gives -2147483648.
std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t Mul32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncation toward zero; the single-precision result of a 32-bit product always fits.
std::int32_t Truncate(float value) {
    if (!std::isfinite(value)) return 0;
    // The limits are compared in double because the largest 32-bit integer has no exact float
    // value; casting a float outside the range would be undefined.
    const double t = std::trunc(static_cast<double>(value));
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(t);
}

// Reads the first two values and ignores further ones. Each absent value becomes `missing`, and
// *shortList tells the caller to log with its own row details.
std::array<float, 2> Pair(const google::protobuf::RepeatedField<float>& list, float missing, bool* shortList) {
    *shortList = list.size() < 2;
    return {list.size() > 0 ? list.Get(0) : missing, list.size() > 1 ? list.Get(1) : missing};
}

}  // namespace

// Null covers both an unloaded table and an unknown battle type; either is logged at each call.
// The lookup may load the table, so the holder's main-thread rule applies here too.
const ConfigModeBaseUnit* FindModeBaseUnit(int battleType) {
    const auto* row = Engine::ConfigDataGroup<ConfigModeBaseUnit>::Instance()->Get(battleType);
    if (!row) Engine::EngineLogger::LogErrorFormat("ModeBase is null,battleType:{0}", battleType);
    return row;
}

// Multiplies first, wrapping at 32 bits, then scales in single precision and drops the fraction:
// 333 at 500 gives 166500, then 166.5, then 166.
std::int32_t ScalePerMille(std::int32_t value, std::int32_t factor) {
    // Returning early keeps the value exact. 3000000 * 1000 would already wrap to a negative
    // product, and large values would lose digits in the float.
    if (factor == 1000) return value;
    const float product = static_cast<float>(Mul32(value, factor));
    return Truncate(product * 0.001f);
}

std::optional<std::int32_t> HeroSkillId(const ConfigHeroUnit& hero, Quor::SkillAtkType slot, int level, int star) {
    std::int32_t base;
    switch (slot) {
        case Quor::SkillAtkType::Normal: base = hero.skillnormalatk(); break;
        case Quor::SkillAtkType::PVP: base = hero.skillpvp(); break;
        case Quor::SkillAtkType::PVE: base = hero.skillpve(); break;
        default: return std::nullopt;
    }
    // The id is base + 10 * level + star, so base 1000 at level 3 and star 2 gives 1032. A star of
    // 10 would land on the next level's ids.
    return Add32(Add32(base, Mul32(10, level)), star);
}

// Puppet ids have no star part: base 2000 at level 3 gives 2030. Other slots give 0 here, not an
// empty optional as in HeroSkillId.
std::int32_t PuppetSkillId(const ConfigHeroUnit& hero, Quor::SkillAtkType slot, int level) {
    switch (slot) {
        case Quor::SkillAtkType::SuperPVP: return Add32(hero.heroskillpvp(), Mul32(10, level));
        case Quor::SkillAtkType::SuperPVE: return Add32(hero.heroskillpve(), Mul32(10, level));
        default: return 0;
    }
}

// Returns an operation code, 0 for no operation. These codes are not the HeroOperationType values:
// UniversalCompose, which is 1 in the table, comes back as 3. For two different heroes the dragged
// hero's row decides, not the target's.
int HeroDropOperation(const HeroDropSide& dragged, const HeroDropSide& target, int maxStar) {
    if (!dragged.hero || !target.hero) return 0;
    if (target.cell == dragged.cell || dragged.fixed || target.fixed || dragged.star != target.star) return 0;
    // The star limit blocks same-hero drops, UniversalCompose and StarUp, while ChangePos and Copy
    // still work at the maximum star.
    const bool belowMax = dragged.star < maxStar;
    if (dragged.hero->id() == target.hero->id()) return belowMax ? 2 : 0;
    switch (static_cast<Quor::HeroOperationType>(dragged.hero->operation())) {
        case Quor::HeroOperationType::UniversalCompose: return belowMax ? 3 : 0;
        case Quor::HeroOperationType::StarUp: return belowMax ? 4 : 0;
        case Quor::HeroOperationType::ChangePos: return 6;
        case Quor::HeroOperationType::Copy: return 5;
        default: return 0;
    }
}

// Adds the slot's increments to the skill in place, so a second call stacks them. Pass a private
// copy, since table rows are shared. An unsupported slot returns false before anything is changed.
bool StrengthenSkill(ConfigSkillUnit& copy, const ConfigIntensifyUnit& r, Quor::SkillAtkType slot) {
    std::int32_t trigger, target, damage, critical;
    switch (slot) {
        case Quor::SkillAtkType::Normal:
            trigger = r.skillnormalatktriggerparam(), target = r.skillnormalatktargetparam1();
            damage = r.skillnormalatkdamage(), critical = r.skillnormalatkcriticalrate();
            break;
        case Quor::SkillAtkType::PVP:
            trigger = r.skillpvptriggerparam(), target = r.skillpvptargetparam1();
            damage = r.skillpvpdamage(), critical = r.skillpvpcriticalrate();
            break;
        case Quor::SkillAtkType::PVE:
            trigger = r.skillpvetriggerparam(), target = r.skillpvetargetparam1();
            damage = r.skillpvedamage(), critical = r.skillpvecriticalrate();
            break;
        default: return false;
    }
    copy.set_triggerparam(Add32(copy.triggerparam(), trigger));
    copy.set_targetparam1(Add32(copy.targetparam1(), target));
    copy.set_damage(Add32(copy.damage(), damage));
    copy.set_criticalrate(Add32(copy.criticalrate(), critical));
    return true;
}

// Works like StrengthenSkill on the two parameters and the duration of a state, with the same
// three slots and the same untouched copy on false.
bool StrengthenState(ConfigStateUnit& copy, const ConfigIntensifyUnit& r, Quor::SkillAtkType slot) {
    std::int32_t param1, param2, time;
    switch (slot) {
        case Quor::SkillAtkType::Normal:
            param1 = r.skillnormalatkstateparam1(), param2 = r.skillnormalatkstateparam2(),
            time = r.skillnormalatkstatetime();
            break;
        case Quor::SkillAtkType::PVP:
            param1 = r.skillpvpstateparam1(), param2 = r.skillpvpstateparam2(), time = r.skillpvpstatetime();
            break;
        case Quor::SkillAtkType::PVE:
            param1 = r.skillpvestateparam1(), param2 = r.skillpvestateparam2(), time = r.skillpvestatetime();
            break;
        default: return false;
    }
    copy.set_stateparam1(Add32(copy.stateparam1(), param1));
    copy.set_stateparam2(Add32(copy.stateparam2(), param2));
    copy.set_statetime(Add32(copy.statetime(), time));
    return true;
}

// With running 0, a mode default of 100 and a wave hp of 50, running becomes 150. An hpBase of
// 2000 makes that 300, an appendHp of 20 makes it 320, and an hpRatio of 500 gives hp 160.
PveStrength PveMonsterStrength(std::int32_t running, const ConfigModeBaseUnit* mode,
                               const ConfigPveMonsterHpSpUnit* wave, std::int32_t hpBase, std::int32_t appendHp,
                               std::int32_t hpRatio, std::int32_t spRatio) {
    PveStrength result;
    // Zero stands for a total not yet started, so it takes the mode's default, or stays 0 without
    // a mode row.
    if (running == 0) running = mode ? mode->monsterhpdefault() : 0;
    std::int32_t sp = 0;
    if (wave) {
        running = Add32(running, wave->hp());
        sp = wave->sp();
    }
    // Stored before any scaling, so passing it back as the next call's running does not compound
    // the ratios.
    result.running = running;
    const std::int32_t base = ScalePerMille(running, hpBase);
    result.hp = ScalePerMille(Add32(appendHp, base), hpRatio);
    result.sp = ScalePerMille(sp, spRatio);
    return result;
}

// Unlike the PvE rule, nothing accumulates between calls. Without a row, hp is appendHp scaled by
// hpRatio alone and sp is 0.
PvpStrength PvpMonsterStrength(const ConfigPvpMonsterHpSpUnit* row, std::int32_t hpBase, std::int32_t appendHp,
                               std::int32_t hpRatio, std::int32_t spRatio) {
    PvpStrength result;
    std::int32_t hp = appendHp;
    std::int32_t sp = 0;
    if (row) {
        hp = Add32(appendHp, ScalePerMille(row->hp(), hpBase));
        sp = row->sp();
    }
    result.hp = ScalePerMille(hp, hpRatio);
    result.sp = ScalePerMille(sp, spRatio);
    return result;
}

// Collects the non-zero boss ids in slot order and keeps duplicates. The result can be empty,
// which is logged, so check it before picking.
std::vector<std::int32_t> BossCandidates(const ConfigPvpBossUnit& row) {
    const std::int32_t slots[] = {row.boss1(), row.boss2(), row.boss3(), row.boss4(), row.boss5(),
                                  row.boss6(), row.boss7(), row.boss8(), row.boss9(), row.boss10()};
    std::vector<std::int32_t> candidates;
    for (const std::int32_t id : slots)
        if (id != 0) candidates.push_back(id);
    if (candidates.empty()) Engine::EngineLogger::LogErrorFormat("PvpBoss has no boss,waveId:{0}", row.id());
    return candidates;
}

std::int32_t BossFrame(std::int32_t currentFrame, const ConfigPvpBossUnit& row) {
    // Integer division drops the remainder: an interval of 250 adds 2 frames, and one below 100
    // adds none.
    return Add32(currentFrame, row.interval() / 100);
}

// Components absent from the row stay 0, values past the fourth are ignored, and only the low byte
// counts, so 300 becomes 44.
std::array<std::uint8_t, 4> StateTint(const ConfigStateUnit& state) {
    std::array<std::uint8_t, 4> tint{};
    for (int i = 0; i < 4 && i < state.discolor_size(); ++i)
        tint[i] = static_cast<std::uint8_t>(state.discolor(i) & 0xFF);
    return tint;
}

// Facing 0 to 7 selects offset1 to offset8, hence the facing + 1 in the log. A facing outside that
// range gives a zero offset, and a short list keeps the value it has.
std::array<float, 2> TrajectoryStartOffset(const ConfigTrajectoryOffsetUnit& row, int facing) {
    const google::protobuf::RepeatedField<float>* lists[] = {&row.offset1(), &row.offset2(), &row.offset3(),
                                                             &row.offset4(), &row.offset5(), &row.offset6(),
                                                             &row.offset7(), &row.offset8()};
    if (facing < 0 || facing > 7) {
        Engine::EngineLogger::LogErrorFormat("TrajectoryOffset facing out of range,skin:{0},facing:{1}", row.skin(),
                                             facing);
        return {0.0f, 0.0f};
    }
    bool shortList = false;
    const auto offset = Pair(*lists[facing], 0.0f, &shortList);
    if (shortList)
        Engine::EngineLogger::LogErrorFormat("TrajectoryOffset Offset{0} needs two values,skin:{1}", facing + 1,
                                             row.skin());
    return offset;
}

std::array<float, 2> ShadowScale(const ConfigFxPropertyUnit& row) {
    bool shortList = false;
    // A missing axis falls back to 1, which leaves it unscaled, where 0 would flatten the shadow;
    // a list holding only 0.5 gives 0.5 and 1.
    const auto scale = Pair(row.shadowscale(), 1.0f, &shortList);
    if (shortList) Engine::EngineLogger::LogErrorFormat("FxProperty Shadowscale needs two values,path:{0}", row.path());
    return scale;
}

}  // namespace Config
