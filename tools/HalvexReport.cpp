/*
 * Plays automatic battles over many seeds and prints a table of win rates and battle lengths.
 * WriteReport loads the rule tables once per battle type, spreads the battles over threads that
 * each call PlayAuto, and after joining them prints one row per matchup through WriteRow. Each
 * battle has its own players and its own result slot, so the threads share only the read-only
 * tables and an atomic counter. StandardMatchups supplies a ready list of pairings.
 */
#include "tools/HalvexReport.h"

#include "halvex/rules/Battle.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace HalvexTools {

namespace {

// Every automatic player buys on the same beat, so that equal strengths play equally fast.
constexpr std::int32_t kBuyEvery = 10;
// With a beat of 10, buys fall due on frames 1, 11, 21 and so on.
constexpr std::int32_t kFirstFrame = 1;
// Turns frames into battle time: 600 frames are reported as 60 seconds.
constexpr std::int32_t kFramesPerSecond = 10;

const char* StrengthName(Strength s) {
    switch (s) {
        case Strength::Idle: return "idle";
        case Strength::Buy: return "buy";
        case Strength::Merge: return "merge";
        case Strength::Master: return "master";
    }
    return "?";
}

const char* TypeName(int type) {
    switch (type) {
        case 1: return "PvP";
        case 2: return "PvE";
        case 1000: return "Melee";
        default: return "battle";
    }
}

std::string Fixed(double v, int decimals = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Longer text is returned uncut, so a wide value shifts the columns after it but loses nothing.
std::string Pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The p-th percentile (0-100) of sorted values, nearest rank.
double Percentile(const std::vector<std::int32_t>& sorted, int p) {
    if (sorted.empty()) return 0;
    // Adding 99 rounds the division up. With 10 values, p = 50 gives rank 5 and p = 90 rank 9; p =
    // 0 gives 0, which the clamp lifts to 1, the smallest value.
    std::size_t rank = (static_cast<std::size_t>(p) * sorted.size() + 99) / 100;
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return static_cast<double>(sorted[rank - 1]) / kFramesPerSecond;
}

// Shows "-" rather than dividing by zero when there is nothing to count.
std::string Percent(std::size_t part, std::size_t whole) {
    return whole == 0 ? "-" : Fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole)) + "%";
}

// Sums up a matchup's battles twice, by seat and by strength. The two differ when seats rotate:
// the seat figures show what a position is worth, the strength figures what the play is worth.
void WriteRow(const Matchup& m, const std::vector<BattleResult>& results, std::ostream& out) {
    const std::size_t camps = m.seats.size();
    std::vector<std::size_t> campWins(camps, 0);
    std::map<Strength, std::size_t> strengthWins;
    std::map<Strength, std::size_t> strengthSeats;
    std::vector<std::int32_t> lengths;
    std::size_t unended = 0;
    for (const BattleResult& r : results) {
        // The set counts a strength once per battle even if it fills several seats, so its
        // percentage is the share of battles it won. The seats come from the result because they
        // may be rotated.
        for (const Strength s : std::set<Strength>(r.seats.begin(), r.seats.end())) ++strengthSeats[s];
        // Battles without a winner still count in n, so the seat percentages can add up to less
        // than 100.
        if (r.winner < 0) {
            ++unended;
            continue;
        }
        // Alone against the game, only a cleared battle counts for the lengths.
        if (camps > 1 || r.winner == 0) lengths.push_back(r.frames);
        // A winner outside the seats adds no win, as when a lone player is beaten by the game.
        if (static_cast<std::size_t>(r.winner) < camps) {
            ++campWins[static_cast<std::size_t>(r.winner)];
            ++strengthWins[r.seats[static_cast<std::size_t>(r.winner)]];
        }
    }
    std::sort(lengths.begin(), lengths.end());
    const std::size_t n = results.size();
    std::string wins;
    if (camps <= 2) {
        for (std::size_t c = 0; c < camps; ++c)
            wins += Pad("c" + std::to_string(c) + " " + Percent(campWins[c], n), 12);
    } else {
        const auto [lo, hi] = std::minmax_element(campWins.begin(), campWins.end());
        // The wins each seat would have if all were equal. With 100 battles and 4 seats that is
        // 25, and "within" needs each seat to have between 17 and 33 wins.
        const double fair = static_cast<double>(n) / static_cast<double>(camps);
        wins = "seat wins " + std::to_string(*lo) + ".." + std::to_string(*hi) + " (fair " + Fixed(fair) + ", " +
               (static_cast<double>(*lo) >= fair * 2 / 3 && static_cast<double>(*hi) <= fair * 4 / 3 ? "within"
                                                                                                     : "outside") +
               " a third)";
    }
    std::string strengths;
    if (strengthSeats.size() > 1 || camps == 1)
        for (const auto& [s, count] : strengthSeats)
            strengths += std::string(StrengthName(s)) + " " + Percent(strengthWins[s], count) + "  ";
    // The widths here must match the heading in WriteReport. The "-" shown when there are no
    // lengths takes 40, the width of the five length columns together.
    out << Pad(m.name, 16) << Pad(wins, camps <= 2 ? 24 : 44) << Pad(strengths, 28);
    if (lengths.empty())
        out << Pad("-", 40);
    else
        out << Pad(Fixed(Percentile(lengths, 0)), 8) << Pad(Fixed(Percentile(lengths, 10)), 8)
            << Pad(Fixed(Percentile(lengths, 50)), 8) << Pad(Fixed(Percentile(lengths, 90)), 8)
            << Pad(Fixed(Percentile(lengths, 100)), 8);
    out << unended << "\n";
    // The list per seat is left out above 8 seats, where the range has to do.
    if (camps > 2 && camps <= 8) {
        out << Pad("", 16) << "wins by seat:";
        for (const std::size_t w : campWins) out << " " << w;
        out << "\n";
    }
}

}  // namespace

// Plays one battle to its end or to maxFrames. If the battle cannot be created, the result carries
// just the seats and its default values.
BattleResult PlayAuto(const HalvexRules::Tables& tables, int battleType, std::uint32_t seed,
                      const std::vector<Strength>& seats, std::int32_t maxFrames) {
    HeroOperations operations;
    for (const auto& [id, row] : tables.heroes) operations[id] = row.operation;
    std::vector<AutoPlayer> autos;
    // Idle seats get no player object. User 101 + c in camp c matches what DefaultRoster hands
    // out, and must go on doing so for the operations to reach the right player.
    for (std::size_t c = 0; c < seats.size(); ++c)
        if (seats[c] != Strength::Idle)
            autos.emplace_back(101 + static_cast<std::uint32_t>(c), static_cast<std::int32_t>(c), kBuyEvery,
                               kFirstFrame, seats[c], operations);
    BattleResult result;
    result.seats = seats;
    // The callback refers to `autos`, so that vector is filled beforehand and declared before the
    // battle, which makes it outlive the battle.
    auto battle = HalvexRules::Battle::Create(
        battleType, tables,
        [&](const char* line, std::uint32_t len) {
            for (auto& a : autos) a.Observe(std::string_view(line, len));
        },
        nullptr);
    if (!battle) return result;
    Feed feed;
    // Frames are passed in as user 101 whoever acts; the acting user is written inside each
    // operation.
    feed.frame = [&](const std::vector<std::uint8_t>& f) { battle->OnRcvMsg(101, f.data(), f.size()); };
    feed.start = [&](bool reconnect) { battle->BattleStart(reconnect); };
    feed.ended = [&] { return battle->Ended(); };
    const Planner plan = [&](std::int32_t f, std::vector<TimedOp>& out) {
        for (auto& a : autos) a.Plan(f, out);
    };
    Play(feed, DefaultRoster(seed, static_cast<int>(seats.size())), plan, maxFrames);
    result.frames = battle->Frame();
    // A battle cut off at maxFrames is recorded as -1, which WriteRow counts as not ended.
    result.winner = battle->Ended() ? battle->Winner() : -1;
    return result;
}

std::vector<Matchup> StandardMatchups() {
    using S = Strength;
    // Entries of one battle type stand together because WriteReport prints a heading at each
    // change of type. Mixed pairs set the last field so that their strengths swap sides between
    // seeds.
    std::vector<Matchup> m = {
        {"idle-idle", 1, {S::Idle, S::Idle}, false},
        {"buy-buy", 1, {S::Buy, S::Buy}, false},
        {"merge-merge", 1, {S::Merge, S::Merge}, false},
        {"master-master", 1, {S::Master, S::Master}, false},
        {"idle-buy", 1, {S::Idle, S::Buy}, true},
        {"idle-merge", 1, {S::Idle, S::Merge}, true},
        {"idle-master", 1, {S::Idle, S::Master}, true},
        {"buy-merge", 1, {S::Buy, S::Merge}, true},
        {"merge-master", 1, {S::Merge, S::Master}, true},
        {"buy-master", 1, {S::Buy, S::Master}, true},
        {"idle", 2, {S::Idle}, false},
        {"buy", 2, {S::Buy}, false},
        {"merge", 2, {S::Merge}, false},
        {"master", 2, {S::Master}, false},
    };
    for (const int players : {4, 8, 50})
        m.push_back({"merge x" + std::to_string(players), 1000,
                     std::vector<S>(static_cast<std::size_t>(players), S::Merge), false});
    return m;
}

// Returns false with the reason in `error` if a type's tables do not load, before any battle is
// played or output written.
bool WriteReport(const HalvexRules::ConfigSource& source, const std::vector<Matchup>& matchups,
                 const ReportOptions& options, std::ostream& out, std::string* error) {
    std::map<int, HalvexRules::Tables> tables;
    for (const Matchup& m : matchups) {
        if (tables.count(m.battleType)) continue;
        std::string why;
        HalvexRules::Tables t;
        if (!HalvexRules::LoadTables(
                m.battleType, source, [&](const std::string& text) { why = text; }, t)) {
            if (error) *error = "tables of battle type " + std::to_string(m.battleType) + ": " + why;
            return false;
        }
        tables.emplace(m.battleType, std::move(t));
    }
    // At least one seed, which also keeps the divisions by `seeds` below from dividing by zero.
    const std::size_t seeds = static_cast<std::size_t>(std::max(1, options.seeds));
    // Full size from the start, so threads write to separate elements without a lock and nothing
    // is reallocated under them.
    std::vector<std::vector<BattleResult>> results(matchups.size(), std::vector<BattleResult>(seeds));
    std::atomic<std::size_t> next{0};
    const std::size_t total = matchups.size() * seeds;
    auto work = [&] {
        // Each index is handed out once and stands for a matchup and a seed. With 100 seeds, index
        // 250 is matchup 2, seed offset 50.
        for (std::size_t i = next++; i < total; i = next++) {
            const Matchup& m = matchups[i / seeds];
            const std::size_t s = i % seeds;
            std::vector<Strength> seats = m.seats;
            // Shifts the seats by the seed offset: idle-buy is played as buy-idle on odd offsets,
            // so an even number of seeds gives both sides equally.
            if (m.rotate && !seats.empty())
                std::rotate(seats.begin(), seats.begin() + static_cast<long>(s % seats.size()), seats.end());
            // Matchups run over the same seeds, which makes their rows comparable.
            const auto seed = options.firstSeed + static_cast<std::uint32_t>(s);
            results[i / seeds][s] = PlayAuto(tables.at(m.battleType), m.battleType, seed, seats, options.maxFrames);
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so 4 jobs start 3 threads and 1 job starts none.
    for (int j = 1; j < std::max(1, options.jobs); ++j) threads.emplace_back(work);
    work();
    // The results may be read only after this, when no thread is writing any more.
    for (auto& t : threads) t.join();

    int type = -1;
    // Rows follow the order of the matchups, whichever battles finished first, so the number of
    // jobs does not change the layout.
    for (std::size_t i = 0; i < matchups.size(); ++i) {
        const Matchup& m = matchups[i];
        // The heading takes its column widths from the first matchup of its type. Matchups of a
        // type should therefore all have at most two seats or all have more, or the columns will
        // not line up.
        if (m.battleType != type) {
            type = m.battleType;
            out << "\n"
                << TypeName(type) << " (type " << type << "), " << seeds << " seeds from " << options.firstSeed
                << ", lengths in seconds of battle time" << (m.seats.size() == 1 ? " (cleared battles only)" : "")
                << ", cut at " << Fixed(static_cast<double>(options.maxFrames) / kFramesPerSecond / 60, 0) << " min\n"
                << Pad("matchup", 16) << Pad("wins by camp", m.seats.size() <= 2 ? 24 : 44)
                << Pad("wins by strength", 28) << Pad("min", 8) << Pad("p10", 8) << Pad("p50", 8) << Pad("p90", 8)
                << Pad("max", 8) << "not ended\n";
        }
        WriteRow(m, results[i], out);
    }
    return true;
}

}  // namespace HalvexTools
