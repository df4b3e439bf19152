#pragma once
// The balance report: many seeded battles of automatic players per battle type, summed up as wins
// per camp and per strength, battle lengths and the battles that did not end.
#include "halvex/rules/RulesTables.h"
#include "tools/HalvexPlay.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace HalvexTools {

struct Matchup {
    std::string name;
    int battleType = 1;
    std::vector<Strength> seats;  // by camp, before the rotation
    // Seats turn by one camp per seed, so that no strength always plays the same camp.
    bool rotate = false;
};

struct BattleResult {
    std::int32_t winner = -1;  // camp, -1 when the battle did not end
    std::int32_t frames = 0;
    std::vector<Strength> seats;  // by camp, as played
};

struct ReportOptions {
    int seeds = 400;
    std::uint32_t firstSeed = 1;
    int jobs = 4;
    std::int32_t maxFrames = 72000;  // two hours of battle time
};

// One battle of automatic players of the given strengths (by camp).
BattleResult PlayAuto(const HalvexRules::Tables& tables, int battleType, std::uint32_t seed,
                      const std::vector<Strength>& seats, std::int32_t maxFrames);

// The matchups the report plays: PvP, PvE, melee of 4, 8 and 50 players.
std::vector<Matchup> StandardMatchups();

// Plays every matchup over the seeds (on `jobs` threads) and writes the tables. False when the
// tables of a battle type cannot be loaded.
bool WriteReport(const HalvexRules::ConfigSource& source, const std::vector<Matchup>& matchups,
                 const ReportOptions& options, std::ostream& out, std::string* error);

}  // namespace HalvexTools
