#pragma once
// The rows the battle rules read, taken from the JSON views of the tables and the terrain file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace HalvexRules {

// Answers a file by name (the config callback): JSON text, or null for no such file.
using ConfigSource = std::function<const char*(const char* name)>;
using LogSink = std::function<void(const std::string&)>;

struct ModeRow {
    std::int32_t masterHealth = 0;
    std::int32_t initialEnergy = 0;
    std::int32_t monsterGroupId = 0;
    std::int32_t monsterHpDefault = 0;
};

struct HeroRow {
    std::int32_t skillNormalAtk = 0;
    std::int32_t operation = 0;
};

struct SkillRow {
    std::int32_t skillType = 0;
    std::int32_t triggerParam = 0;
    std::int32_t targetParam1 = 0;
    std::int32_t damage = 0;
    std::int32_t damageBoss = 0;
    std::int32_t criticalRate = 0;
    std::int32_t expendSp = 0;
};

struct MonsterRow {
    std::int32_t hpBase = 0;
    std::int32_t speed = 0;
    std::int32_t damageReduction = 0;
    std::int32_t damage = 0;
    std::int32_t type = 0;
    std::int32_t bossRefreshTime = 0;
};

struct WaveEntry {
    std::int32_t serial = 0;
    std::int32_t monsterId = 0;
    std::int32_t intervalTime = 0;
};

struct BossRow {
    std::int32_t interval = 0;
    std::vector<std::int32_t> bosses;
};

struct StrengthRow {
    std::int32_t time = 0;
    std::int32_t hp = 0;
    std::int32_t sp = 0;
};

struct PhaseRow {
    std::int32_t id = 0;
    std::int32_t killBonusFactor = 1000;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One board: its cells and its lane with the walked distance at every point.
struct Board {
    std::vector<Point> cells;
    std::vector<Point> points;
    std::vector<std::int32_t> stepDist;
    std::int32_t totalDist = 0;

    // The position at a walked distance (the lane's end beyond it).
    Point At(std::int32_t dist) const;
};

struct Tables {
    std::map<std::int32_t, ModeRow> modes;
    std::map<std::int32_t, HeroRow> heroes;
    std::map<std::int32_t, SkillRow> skills;
    std::map<std::int32_t, MonsterRow> monsters;
    std::map<std::int32_t, std::vector<std::int32_t>> groups;      // group -> wave ids in row order
    std::map<std::int32_t, std::vector<WaveEntry>> waves;          // wave -> entries by serial number
    std::map<std::int32_t, std::int32_t> produce;                  // n-th buy -> spend
    std::map<std::int32_t, BossRow> pvpBoss;                       // wave -> boss row
    std::map<std::int32_t, std::vector<StrengthRow>> pvpStrength;  // wave -> rows by time
    std::map<std::int32_t, StrengthRow> pveStrength;               // wave -> row
    std::vector<StrengthRow> survivalStrength;
    std::vector<PhaseRow> phases;
    std::map<std::int32_t, std::string> globals;
    Board board;

    std::int32_t GlobalNum(std::int32_t id, std::int32_t fallback) const;
};

// Loads every table and the terrain of the battle type; false (logged) when a file is missing
// or malformed. Rows without an id are logged and skipped.
bool LoadTables(int battleType, const ConfigSource& source, const LogSink& log, Tables& out);

// Round-to-nearest integer square root.
std::int64_t RoundSqrt(std::int64_t n);

}  // namespace HalvexRules
