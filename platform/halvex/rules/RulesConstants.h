#pragma once
// Every number of the battle rules that no table gives.
#include <cstdint>

namespace HalvexRules {

// One logic frame of battle time: the server ticks ten times a second.
constexpr std::int32_t kFrameMs = 100;
// Board squares a hero reaches, as a squared distance in thousandths of a unit.
constexpr std::int64_t kHeroRange = 6500;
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
constexpr int kMaxMeleeCamps = 8;
// Length of one melee phase.
constexpr std::int32_t kMeleePhaseMs = 120000;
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
