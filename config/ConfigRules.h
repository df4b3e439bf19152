#pragma once
// The rules that come with the tables, as plain functions over rows: per-mille scaling, skill
// ids, hero drops, strengthening, monster strength, boss candidates, tints and offsets.
#include "config/ConfigEnums.h"
#include "config/ConfigFxPropertyUnit.pb.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/ConfigIntensifyUnit.pb.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/ConfigPveMonsterHpSpUnit.pb.h"
#include "config/ConfigPvpBossUnit.pb.h"
#include "config/ConfigPvpMonsterHpSpUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/ConfigStateUnit.pb.h"
#include "config/ConfigTrajectoryOffsetUnit.pb.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Config {

// The mode row of a battle type; null (logged) when the type has none.
const ConfigModeBaseUnit* FindModeBaseUnit(int battleType);

// v when f is 1000; else the 32-bit product v x f in single precision, x 0.001, truncated.
std::int32_t ScalePerMille(std::int32_t value, std::int32_t factor);

// The skill id of a hero's slot (Normal, PVP, PVE): base + 10 x level + star; none for other slots.
std::optional<std::int32_t> HeroSkillId(const ConfigHeroUnit& hero, Quor::SkillAtkType slot, int level, int star);
// The skill id of a puppet's slot (SuperPVP, SuperPVE): base + 10 x level; 0 for other slots.
std::int32_t PuppetSkillId(const ConfigHeroUnit& hero, Quor::SkillAtkType slot, int level);

// The operation number sent for dropping hero A onto hero B (0: none): 2 compose, 3 universal
// compose, 4 star up, 5 copy, 6 change. `target` null when there is no hero B.
struct HeroDropSide {
    const ConfigHeroUnit* hero = nullptr;
    int star = 0;
    int cell = 0;
    bool fixed = false;
};
int HeroDropOperation(const HeroDropSide& dragged, const HeroDropSide& target, int maxStar);

// Adds the slot's strengthening amounts to a copy of a skill / state row (Clone first: the
// table's rows are never changed). False, with the copy untouched, for slots never strengthened.
bool StrengthenSkill(ConfigSkillUnit& copy, const ConfigIntensifyUnit& intensify, Quor::SkillAtkType slot);
bool StrengthenState(ConfigStateUnit& copy, const ConfigIntensifyUnit& intensify, Quor::SkillAtkType slot);

// A PvE monster's HP and SP. `running` is the camp's running HP before this monster (0 at the
// start); the result carries the new running value to record.
struct PveStrength {
    std::int32_t running = 0;
    std::int32_t hp = 0;
    std::int32_t sp = 0;
};
PveStrength PveMonsterStrength(std::int32_t running, const ConfigModeBaseUnit* mode,
                               const ConfigPveMonsterHpSpUnit* wave, std::int32_t hpBase, std::int32_t appendHp,
                               std::int32_t hpRatio, std::int32_t spRatio);

// A PvP monster's HP and SP from its wave's strength row (null: appendHp and SP 0).
struct PvpStrength {
    std::int32_t hp = 0;
    std::int32_t sp = 0;
};
PvpStrength PvpMonsterStrength(const ConfigPvpMonsterHpSpUnit* row, std::int32_t hpBase, std::int32_t appendHp,
                               std::int32_t hpRatio, std::int32_t spRatio);

// The non-zero ids of Boss1..Boss10 in slot order; empty (logged) for a row with every slot 0.
std::vector<std::int32_t> BossCandidates(const ConfigPvpBossUnit& row);
// The frame at which the wave's boss arrives: current + Interval / 100.
std::int32_t BossFrame(std::int32_t currentFrame, const ConfigPvpBossUnit& row);

// The additive tint of a state (red, green, blue, alpha): the low 8 bits of the first four
// entries of Discolor; channels not given are 0.
std::array<std::uint8_t, 4> StateTint(const ConfigStateUnit& state);

// (x, y) of a list of two floats: the trajectory start offset for a facing 0..7, the shadow
// scale of a projectile. A short list gives 0 (offset) / 1 (scale) for what it lacks, logged.
std::array<float, 2> TrajectoryStartOffset(const ConfigTrajectoryOffsetUnit& row, int facing);
std::array<float, 2> ShadowScale(const ConfigFxPropertyUnit& row);

}  // namespace Config
