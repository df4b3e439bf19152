#pragma once
// Every number of the battle rules that no table gives.
#include <cstdint>

namespace HalvexRules {

// One logic frame of battle time: the server ticks ten times a second.
constexpr std::int32_t kFrameMs = 100;
// Distance a hero reaches, in thousandths of a unit: from every cell of the board to all of the
// lane, so that the cell a hero lands on decides nothing.
constexpr std::int64_t kHeroRange = 13000;
constexpr std::int64_t kHeroRangeSquared = kHeroRange * kHeroRange;
// Pause between the last monster of a wave and the first of the next one.
constexpr std::int32_t kWavePauseMs = 5000;
// Wait before the first wave when global 1 is missing.
constexpr std::int32_t kFirstWaveDelayMs = 3000;
// Highest star when global 2 is missing.
constexpr std::int32_t kMaxStar = 7;
// Attack interval of a skill whose interval is 0 or less when global 5 is missing.
constexpr std::int32_t kDefaultSkillIntervalMs = 1000;
// Projectile flight time sent with a 41 line.
constexpr std::int32_t kProjectileLifeMs = 300;
// Players of a battle: two camps, more in a melee.
constexpr int kMaxCamps = 2;
constexpr int kMaxMeleeCamps = 50;
// Past the last row of a strength table the monsters' hp grows by kOvertimeGrowth per mille every
// kOvertimeStepMs, up to kOvertimeHpCap, so that no battle outlasts its players.
constexpr std::int32_t kOvertimeStepMs = 10000;
constexpr std::int64_t kOvertimeGrowth = 100;
constexpr std::int64_t kOvertimeHpCap = 100000000;
// Length of one melee phase.
constexpr std::int32_t kMeleePhaseMs = 120000;
// Bounds on roster values: a critical base in per mille, a hero level.
constexpr std::uint32_t kMaxCriteBase = 100000;
constexpr std::int32_t kMaxHeroLevel = 100;
// Values of the tables' enumerations the rules act on.
constexpr std::int32_t kSkillArea = 101;                // SkillType: every monster of the lane
constexpr std::int32_t kSkillModifyMoney = 301;         // SkillType: energy for the player
constexpr std::int32_t kMonsterBoss = 3;                // Monster Type
constexpr std::int32_t kOperationUniversalCompose = 1;  // Hero Operation
constexpr std::int32_t kOperationStarUp = 2;
constexpr std::int32_t kOperationChangePos = 3;
constexpr std::int32_t kOperationCopy = 4;
// Caster and target types of a 41 line.
constexpr std::int32_t kCasterHero = 1;
constexpr std::int32_t kCasterPlayer = 4;
constexpr std::int32_t kTargetMonster = 2;
// Per-mille factor of the tables.
constexpr std::int32_t kRateFactor = 1000;
// Battle types of the mode table.
constexpr int kBattlePvp = 1;
constexpr int kBattlePve = 2;
constexpr int kBattleGuide1 = 4;
constexpr int kBattleGuide2 = 5;
constexpr int kBattleGuide3 = 7;
constexpr int kBattleMelee = 1000;
// Largest terrain coordinate accepted (thousandths of a unit).
constexpr std::int32_t kMaxCoordinate = 100000000;

}  // namespace HalvexRules
