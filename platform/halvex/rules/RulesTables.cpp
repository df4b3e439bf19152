/*
 * Turns the JSON text of the battle configuration into the typed maps and the board that the rules
 * read. LoadTables runs the load in a fixed order: Rows parses a table into a shared JSON holder
 * and lists its usable rows, and a Numbers reader turns their fields into 32-bit integers and can
 * refuse the file. The terrain comes last and becomes a lane with rounded, cumulative distances,
 * which Board::At searches later. The first failure ends the load and leaves the output partly
 * filled, so it is usable only after true.
 */
#include "halvex/rules/RulesTables.h"

#include "halvex/rules/RulesConstants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace HalvexRules {

namespace {

using Json = nlohmann::json;

// Reads the integers of a file's rows. A number outside its range is never narrowed: it reads as 0 and
// marks the file, which then refuses the battle (its first such key is logged).
class Numbers {
public:
    // Numbers parsed without a minus sign are stored as unsigned and tested against hi alone,
    // which is enough while lo is zero or below, as with the callers here; hi itself must not be
    // negative.
    std::int32_t Int(const Json& row, const char* key, std::int64_t lo = INT32_MIN, std::int64_t hi = INT32_MAX) {
        const auto it = row.find(key);
        // A missing key, a fraction such as 1.5 or a quoted "3" also reads as 0, but without
        // marking the file, so the row still loads.
        if (it == row.end() || !it->is_number_integer()) return 0;
        // An unsigned number past INT64_MAX would wrap if read as signed.
        const bool inRange = it->is_number_unsigned() ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                                                      : it->get<std::int64_t>() >= lo && it->get<std::int64_t>() <= hi;
        if (!inRange) {
            if (badKey_.empty()) badKey_ = key;
            return 0;
        }
        return static_cast<std::int32_t>(it->get<std::int64_t>());
    }

    // False (logged) when a number of the file just read was out of range; ready for the next file.
    bool FileInRange(const LogSink& log, const char* name) {
        if (badKey_.empty()) return true;
        log(std::string("config number out of range:") + name + ",key:" + badKey_);
        badKey_.clear();
        return false;
    }

private:
    // Empty means no number has been out of range since the last refusal.
    std::string badKey_;
};

// Parsing runs with exceptions off, so bad JSON comes back as a discarded value and is reported
// here instead of being thrown. An unset source counts as a missing file.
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
    // The pointers kept in rows point into holder, so they hold only until holder is parsed into
    // again; the caller must finish with one table before it loads the next.
    rows.clear();
    for (const Json& row : holder) {
        const auto id = row.is_object() ? row.find("Id") : row.end();
        // One bad row does not fail the table. An integer Id too large for 32 bits passes this
        // test and is caught later, when Numbers reads it.
        if (!row.is_object() || id == row.end() || !id->is_number_integer()) {
            log(std::string("config row without id skipped:") + name);
            continue;
        }
        rows.push_back(&row);
    }
    return true;
}

bool LoadPoints(Numbers& n, const Json& camp, const char* key, std::vector<Point>& out) {
    const auto it = camp.find(key);
    // A missing list counts as success with no points; LoadTables then refuses the board by its
    // point and cell counts.
    if (it == camp.end()) return true;
    if (!it->is_array()) return false;
    for (const Json& p : *it) {
        if (!p.is_object()) return false;
        out.push_back({n.Int(p, "x", -kMaxCoordinate, kMaxCoordinate), n.Int(p, "y", -kMaxCoordinate, kMaxCoordinate)});
    }
    return true;
}

}  // namespace

// Binary search for the largest lo with lo * lo <= n, followed by one rounding step. The upper
// bound keeps mid * mid inside 64 bits.
std::int64_t RoundSqrt(std::int64_t n) {
    if (n <= 0) return 0;
    std::int64_t lo = 0, hi = 3037000499;  // floor(sqrt(INT64_MAX))
    while (lo < hi) {
        // Rounds up so the range shrinks on each pass: with lo 2 and hi 3, rounding down would
        // give mid 2 and never end.
        const std::int64_t mid = (lo + hi + 1) / 2;
        if (mid * mid <= n)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The root is at least lo + 0.5 exactly when n exceeds lo * lo + lo. For n = 6, lo is 2 and 6
    // - 4 is not above 2, giving 2; for n = 7, 3 is above 2, giving 3.
    return (n - lo * lo > lo) ? lo + 1 : lo;
}

Point Board::At(std::int32_t dist) const {
    if (points.empty()) return {};
    if (dist <= 0) return points.front();
    // Finds the first point whose walked distance reaches dist and interpolates from the point
    // before it. Between (0,0) and (30,40), 50 apart, a dist of 20 gives x = 30 * 20 / 50 = 12 and
    // y = 40 * 20 / 50 = 16. The products are taken in 64 bits, and the division drops fractions.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (stepDist[i] >= dist) {
            const std::int64_t len = stepDist[i] - stepDist[i - 1];
            const std::int64_t into = dist - stepDist[i - 1];
            const Point& a = points[i - 1];
            const Point& b = points[i];
            // Keeps the divisions below from dividing by zero.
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
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise reject a good number.
    errno = 0;
    // The end pointer must reach the terminator: "12" is accepted, while "12a" keeps the fallback.
    const long long v = std::strtoll(it->second.c_str(), &end, 10);
    // Out of range, like any text that is no whole number, keeps the fallback.
    if (end == it->second.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return fallback;
    return static_cast<std::int32_t>(v);
}

bool LoadTables(int battleType, const ConfigSource& source, const LogSink& log, Tables& out) {
    // Starts from empty tables, so nothing of an earlier load mixes with this one.
    out = Tables{};
    Json holder;
    std::vector<const Json*> rows;
    Numbers n;

    // Tables assigned by Id, like this one, let the last of two rows with the same Id win.
    if (!Rows(source, log, "modebase.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.modes[n.Int(*r, "Id")] = {n.Int(*r, "MasterHealth"), n.Int(*r, "InitialEnergy"),
                                      n.Int(*r, "MonsterGroupId"), n.Int(*r, "MonsterHpDefault")};
    if (!n.FileInRange(log, "modebase.json")) return false;
    // The only table checked for a row the battle needs: without its own mode row, the battle is
    // refused here.
    if (!out.modes.count(battleType)) {
        log("ModeBase is null,battleType:" + std::to_string(battleType));
        return false;
    }

    if (!Rows(source, log, "hero.json", rows, holder)) return false;
    for (const Json* r : rows) out.heroes[n.Int(*r, "Id")] = {n.Int(*r, "SkillNormalAtk"), n.Int(*r, "Operation")};

    if (!n.FileInRange(log, "hero.json")) return false;

    if (!Rows(source, log, "skill.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.skills[n.Int(*r, "Id")] = {n.Int(*r, "SkillType"), n.Int(*r, "TriggerParam"), n.Int(*r, "TargetParam1"),
                                       n.Int(*r, "Damage"),    n.Int(*r, "DamageBoss"),   n.Int(*r, "CriticalRate"),
                                       n.Int(*r, "ExpendSp")};

    if (!n.FileInRange(log, "skill.json")) return false;

    if (!Rows(source, log, "monster.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.monsters[n.Int(*r, "Id")] = {n.Int(*r, "HpBase"), n.Int(*r, "Speed"), n.Int(*r, "DamageReduction"),
                                         n.Int(*r, "Damage"), n.Int(*r, "Type"),  n.Int(*r, "BossRefreshTime")};

    if (!n.FileInRange(log, "monster.json")) return false;

    if (!Rows(source, log, "monstergroup.json", rows, holder)) return false;
    // Several rows share a GroupId, so each one appends a wave id and file order becomes the order
    // in the group.
    for (const Json* r : rows) out.groups[n.Int(*r, "GroupId")].push_back(n.Int(*r, "MonsterArmy"));

    if (!n.FileInRange(log, "monstergroup.json")) return false;

    if (!Rows(source, log, "monsterwave.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.waves[n.Int(*r, "WaveId")].push_back(
            {n.Int(*r, "SerialNumber"), n.Int(*r, "MonsterId"), n.Int(*r, "IntervalTime")});
    // Sorted after all rows are in, since a wave's rows may be scattered through the file; the
    // stable sort keeps file order among equal serial numbers.
    for (auto& [wave, entries] : out.waves)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const WaveEntry& a, const WaveEntry& b) { return a.serial < b.serial; });

    if (!n.FileInRange(log, "monsterwave.json")) return false;

    if (!Rows(source, log, "heroproduce.json", rows, holder)) return false;
    for (const Json* r : rows) out.produce[n.Int(*r, "Id")] = n.Int(*r, "Spend");

    if (!n.FileInRange(log, "heroproduce.json")) return false;

    if (!Rows(source, log, "pvpboss.json", rows, holder)) return false;
    for (const Json* r : rows) {
        BossRow row{n.Int(*r, "Interval"), {}};
        for (int i = 1; i <= 10; ++i) {
            const std::int32_t id = n.Int(*r, ("Boss" + std::to_string(i)).c_str());
            // Empty slots are dropped and later bosses move up: Boss1 = 7, Boss2 = 0, Boss3 = 9
            // gives {7, 9}, so an index in bosses is not the column number.
            if (id != 0) row.bosses.push_back(id);
        }
        out.pvpBoss[n.Int(*r, "Id")] = row;
    }

    if (!n.FileInRange(log, "pvpboss.json")) return false;

    if (!Rows(source, log, "pvpmonsterhpsp.json", rows, holder)) return false;
    for (const Json* r : rows)
        out.pvpStrength[n.Int(*r, "Wave")].push_back({n.Int(*r, "Time"), n.Int(*r, "Hp"), n.Int(*r, "Sp")});
    for (auto& [wave, list] : out.pvpStrength)
        std::stable_sort(list.begin(), list.end(),
                         [](const StrengthRow& a, const StrengthRow& b) { return a.time < b.time; });

    if (!n.FileInRange(log, "pvpmonsterhpsp.json")) return false;

    if (!Rows(source, log, "pvemonsterhpsp.json", rows, holder)) return false;
    // Unlike the PvP rows, a wave has one row here; its time stays 0, and a repeated Wave replaces
    // the earlier row.
    for (const Json* r : rows) out.pveStrength[n.Int(*r, "Wave")] = {0, n.Int(*r, "Hp"), n.Int(*r, "Sp")};

    if (!n.FileInRange(log, "pvemonsterhpsp.json")) return false;

    if (!Rows(source, log, "survivalmodehpsp.json", rows, holder)) return false;
    for (const Json* r : rows) out.survivalStrength.push_back({n.Int(*r, "Time"), n.Int(*r, "Hp"), n.Int(*r, "Sp")});
    std::stable_sort(out.survivalStrength.begin(), out.survivalStrength.end(),
                     [](const StrengthRow& a, const StrengthRow& b) { return a.time < b.time; });

    if (!n.FileInRange(log, "survivalmodehpsp.json")) return false;

    if (!Rows(source, log, "survivalmodephases.json", rows, holder)) return false;
    for (const Json* r : rows) {
        // A missing, zero or negative coefficient falls back to kRateFactor.
        const std::int32_t factor = n.Int(*r, "KillBonusFactorCoefficient");
        out.phases.push_back({n.Int(*r, "Id"), factor > 0 ? factor : kRateFactor});
    }

    if (!n.FileInRange(log, "survivalmodephases.json")) return false;

    if (!Rows(source, log, "global.json", rows, holder)) return false;
    for (const Json* r : rows) {
        const auto v = r->find("Value");
        // A Value that is absent or not a string is stored as empty text, which GlobalNum answers
        // with the caller's fallback.
        out.globals[n.Int(*r, "Id")] = (v != r->end() && v->is_string()) ? v->get<std::string>() : std::string();
    }

    // Read for completeness of the data set: the rules apply no strengthening or states yet.
    for (const char* name : {"state.json", "intensify.json"})
        if (!Rows(source, log, name, rows, holder)) return false;

    // Every battle type other than kBattlePve takes the PvP map.
    const char* terrain = battleType == kBattlePve ? "PVEMap1.json" : "PVPMap1.json";
    if (!Parse(source, log, terrain, holder)) return false;
    const auto campA = holder.is_object() ? holder.find("campA") : holder.end();
    Board& board = out.board;
    // The order matters: campA is proven to be an object before it is read, and both lists are
    // read before their numbers and sizes are judged. A lane needs two points to have a step.
    if (campA == holder.end() || !campA->is_object() || !LoadPoints(n, *campA, "cells", board.cells) ||
        !LoadPoints(n, *campA, "points", board.points) || !n.FileInRange(log, terrain) || board.points.size() < 2 ||
        board.cells.empty()) {
        log(std::string("terrain file malformed:") + terrain);
        return false;
    }
    std::int64_t total = 0;
    board.stepDist.push_back(0);
    for (std::size_t i = 1; i < board.points.size(); ++i) {
        const std::int64_t dx = static_cast<std::int64_t>(board.points[i].x) - board.points[i - 1].x;
        const std::int64_t dy = static_cast<std::int64_t>(board.points[i].y) - board.points[i - 1].y;
        // Each step is rounded on its own before it is added: (0,0), (3,4), (6,4) gives the
        // distances 0, 5, 8. Coordinates are widened first so the differences and squares are
        // computed in 64 bits.
        total += RoundSqrt(dx * dx + dy * dy);
        // This limit is 1073741823, so even the sum of two walked distances fits in 32 signed
        // bits.
        if (total > 0x3FFFFFFF) {
            log(std::string("terrain lane too long:") + terrain);
            return false;
        }
        board.stepDist.push_back(static_cast<std::int32_t>(total));
    }
    board.totalDist = static_cast<std::int32_t>(total);
    // Reached when all points coincide, which would leave a lane with nothing to walk.
    if (board.totalDist <= 0) {
        log(std::string("terrain lane has no length:") + terrain);
        return false;
    }
    return true;
}

}  // namespace HalvexRules
