#include "halvex/rules/RulesTables.h"

#include "halvex/rules/RulesConstants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace HalvexRules {

namespace {

using Json = nlohmann::json;

std::int32_t Int(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number_integer()) return 0;
    const auto v = it->get<std::int64_t>();
    return static_cast<std::int32_t>(v);
}

bool Parse(const ConfigSource& source, const LogSink& log, const char* name, Json& out) {
    const char* text = source ? source(name) : nullptr;
    if (!text) {
        log(std::string("config file missing:") + name);
        return false;
    }
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        log(std::string("config file is not valid JSON:") + name);
        return false;
    }
    return true;
}

// A table view: an array of row objects, each with an integer Id.
bool Rows(const ConfigSource& source, const LogSink& log, const char* name, std::vector<const Json*>& rows,
          Json& holder) {
    if (!Parse(source, log, name, holder)) return false;
    if (!holder.is_array()) {
        log(std::string("config file is not a table:") + name);
        return false;
    }
    rows.clear();
    for (const Json& row : holder) {
        const auto id = row.is_object() ? row.find("Id") : row.end();
        if (!row.is_object() || id == row.end() || !id->is_number_integer()) {
            log(std::string("config row without id skipped:") + name);
            continue;
        }
        rows.push_back(&row);
    }
    return true;
}

bool LoadPoints(const Json& camp, const char* key, std::vector<Point>& out) {
    const auto it = camp.find(key);
    if (it == camp.end()) return true;
    if (!it->is_array()) return false;
    for (const Json& p : *it) {
        if (!p.is_object()) return false;
        const Point point{Int(p, "x"), Int(p, "y")};
        if (std::abs(point.x) > kMaxCoordinate || std::abs(point.y) > kMaxCoordinate) return false;
        out.push_back(point);
    }
    return true;
}

}  // namespace

std::int64_t RoundSqrt(std::int64_t n) {
    if (n <= 0) return 0;
    std::int64_t lo = 0, hi = 3037000499;  // floor(sqrt(INT64_MAX))
    while (lo < hi) {
        const std::int64_t mid = (lo + hi + 1) / 2;
        if (mid * mid <= n)
            lo = mid;
        else
            hi = mid - 1;
    }
    return (n - lo * lo > lo) ? lo + 1 : lo;
}

Point Board::At(std::int32_t dist) const {
    if (points.empty()) return {};
    if (dist <= 0) return points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (stepDist[i] >= dist) {
            const std::int64_t len = stepDist[i] - stepDist[i - 1];
            const std::int64_t into = dist - stepDist[i - 1];
            const Point& a = points[i - 1];
            const Point& b = points[i];
            if (len == 0) return b;
            return {static_cast<std::int32_t>(a.x + (static_cast<std::int64_t>(b.x) - a.x) * into / len),
                    static_cast<std::int32_t>(a.y + (static_cast<std::int64_t>(b.y) - a.y) * into / len)};
        }
    }
    return points.back();
}

std::int32_t Tables::GlobalNum(std::int32_t id, std::int32_t fallback) const {
    const auto it = globals.find(id);
    if (it == globals.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0') return fallback;
    return static_cast<std::int32_t>(v);
}

bool LoadTables(int battleType, const ConfigSource& source, const LogSink& log, Tables& out) {
    out = Tables{};
    Json holder;
    std::vector<const Json*> rows;

    if (!Rows(source, log, "modebase.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.modes[Int(*r, "Id")] = {Int(*r, "MasterHealth"), Int(*r, "InitialEnergy"), Int(*r, "MonsterGroupId"),
                                    Int(*r, "MonsterHpDefault")};
    if (!out.modes.count(battleType)) {
        log("ModeBase is null,battleType:" + std::to_string(battleType));
        return false;
    }

    if (!Rows(source, log, "hero.json", rows, holder)) return false;
    for (const Json* r : rows) out.heroes[Int(*r, "Id")] = {Int(*r, "SkillNormalAtk"), Int(*r, "Operation")};

    if (!Rows(source, log, "skill.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.skills[Int(*r, "Id")] = {Int(*r, "SkillType"), Int(*r, "TriggerParam"), Int(*r, "TargetParam1"),
                                     Int(*r, "Damage"),    Int(*r, "DamageBoss"),   Int(*r, "CriticalRate"),
                                     Int(*r, "ExpendSp")};

    if (!Rows(source, log, "monster.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.monsters[Int(*r, "Id")] = {Int(*r, "HpBase"), Int(*r, "Speed"), Int(*r, "DamageReduction"),
                                       Int(*r, "Damage"), Int(*r, "Type"),  Int(*r, "BossRefreshTime")};

    if (!Rows(source, log, "monstergroup.json", rows, holder)) return false;
    for (const Json* r : rows) out.groups[Int(*r, "GroupId")].push_back(Int(*r, "MonsterArmy"));

    if (!Rows(source, log, "monsterwave.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.waves[Int(*r, "WaveId")].push_back(
            {Int(*r, "SerialNumber"), Int(*r, "MonsterId"), Int(*r, "IntervalTime")});
    for (auto& [wave, entries] : out.waves)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const WaveEntry& a, const WaveEntry& b) { return a.serial < b.serial; });

    if (!Rows(source, log, "heroproduce.json", rows, holder)) return false;
    for (const Json* r : rows) out.produce[Int(*r, "Id")] = Int(*r, "Spend");

    if (!Rows(source, log, "pvpboss.json", rows, holder)) return false;
    for (const Json* r : rows) {
        BossRow row{Int(*r, "Interval"), {}};
        for (int i = 1; i <= 10; ++i) {
            const std::int32_t id = Int(*r, ("Boss" + std::to_string(i)).c_str());
            if (id != 0) row.bosses.push_back(id);
        }
        out.pvpBoss[Int(*r, "Id")] = row;
    }

    if (!Rows(source, log, "pvpmonsterhpsp.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.pvpStrength[Int(*r, "Wave")].push_back({Int(*r, "Time"), Int(*r, "Hp"), Int(*r, "Sp")});
    for (auto& [wave, list] : out.pvpStrength)
        std::stable_sort(list.begin(), list.end(),
                         [](const StrengthRow& a, const StrengthRow& b) { return a.time < b.time; });

    if (!Rows(source, log, "pvemonsterhpsp.json", rows, holder)) return false;
    for (const Json* r : rows) out.pveStrength[Int(*r, "Wave")] = {0, Int(*r, "Hp"), Int(*r, "Sp")};

    if (!Rows(source, log, "survivalmodehpsp.json", rows, holder)) return false;
    for (const Json* r : rows) out.survivalStrength.push_back({Int(*r, "Time"), Int(*r, "Hp"), Int(*r, "Sp")});
    std::stable_sort(out.survivalStrength.begin(), out.survivalStrength.end(),
                     [](const StrengthRow& a, const StrengthRow& b) { return a.time < b.time; });

    if (!Rows(source, log, "survivalmodephases.json", rows, holder)) return false;
    for (const Json* r : rows) {
        const std::int32_t factor = Int(*r, "KillBonusFactorCoefficient");
        out.phases.push_back({Int(*r, "Id"), factor > 0 ? factor : kRateFactor});
    }

    if (!Rows(source, log, "global.json", rows, holder)) return false;
    for (const Json* r : rows) {
        const auto v = r->find("Value");
        out.globals[Int(*r, "Id")] = (v != r->end() && v->is_string()) ? v->get<std::string>() : std::string();
    }

    // Read for completeness of the data set: the rules apply no strengthening or states yet.
    for (const char* name : {"state.json", "intensify.json"})
        if (!Rows(source, log, name, rows, holder)) return false;

    const char* terrain = battleType == kBattlePve ? "PVEMap1.json" : "PVPMap1.json";
    if (!Parse(source, log, terrain, holder)) return false;
    const auto campA = holder.is_object() ? holder.find("campA") : holder.end();
    Board& board = out.board;
    if (campA == holder.end() || !campA->is_object() || !LoadPoints(*campA, "cells", board.cells) ||
        !LoadPoints(*campA, "points", board.points) || board.points.size() < 2 || board.cells.empty()) {
        log(std::string("terrain file malformed:") + terrain);
        return false;
    }
    std::int64_t total = 0;
    board.stepDist.push_back(0);
    for (std::size_t i = 1; i < board.points.size(); ++i) {
        const std::int64_t dx = static_cast<std::int64_t>(board.points[i].x) - board.points[i - 1].x;
        const std::int64_t dy = static_cast<std::int64_t>(board.points[i].y) - board.points[i - 1].y;
        total += RoundSqrt(dx * dx + dy * dy);
        if (total > 0x3FFFFFFF) {
            log(std::string("terrain lane too long:") + terrain);
            return false;
        }
        board.stepDist.push_back(static_cast<std::int32_t>(total));
    }
    board.totalDist = static_cast<std::int32_t>(total);
    if (board.totalDist <= 0) {
        log(std::string("terrain lane has no length:") + terrain);
        return false;
    }
    return true;
}

}  // namespace HalvexRules
