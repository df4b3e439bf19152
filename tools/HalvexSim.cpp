// Plays one battle of the battle library's rules headless, from the built game data:
//   HalvexSim [--configs DIR] [--type N] [--seed N] [--frames N] [--ops FILE] [--auto N] [--hash]
// FILE holds one operation per row: "frame user action [data1 [data2 [data3]]]" ('#' starts a comment).
// --auto N lets the first N players play by themselves, at --strength S (1 buys, 2 also merges, the
// default, 3 also raises, copies and fires talents).
// Prints every command line (or, with --hash, the hash of all of them), then "winner: CAMP" (-1: none).
//   HalvexSim --seeds N [--seed FIRST] [--type N] [--frames N] [--jobs N]
// plays the balance report instead: N seeded battles of automatic players per matchup (of the one
// battle type, or of all), cut at --frames (default two hours), on --jobs threads.
#include "halvex/rules/Battle.h"
#include "tools/HalvexData.h"
#include "tools/HalvexPlay.h"
#include "tools/HalvexReport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Exits with status 2, so a script can tell a wrong command line from a run that failed, which
// gives 1.
int Usage() {
    std::cerr << "usage: HalvexSim [--configs DIR] [--type N] [--seed N] [--frames N] [--ops FILE] [--auto N] "
                 "[--strength S]\n"
              << "                 [--hash]\n"
              << "       HalvexSim --seeds N [--configs DIR] [--type N] [--seed FIRST] [--frames N] [--jobs N]\n";
    return 2;
}

// Takes the whole text as one decimal number. "12x" fails because the parse stops at 'x', and ""
// fails because nothing was consumed. A number too large for long long comes back as the nearest
// limit, not as a failure. `out` is written even when the result is false.
bool ParseInt(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

// Appends to `ops`, so several --ops files add up, and sorts the whole list again after each file.
// It prints the reason for a failure itself; main only has to return.
bool ReadOps(const char* path, std::vector<HalvexTools::TimedOp>& ops) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "HalvexSim: cannot read " << path << "\n";
        return false;
    }
    std::string row;
    int number = 0;
    while (std::getline(in, row)) {
        ++number;
        const auto hash = row.find('#');
        if (hash != std::string::npos) row.resize(hash);
        std::istringstream fields(row);
        // Slots are frame, user, action, data1, data2, data3. Data left out of a row stays 0.
        long long v[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        std::string field;
        while (fields >> field) {
            // The count test must come first: with six fields already read, v[count] would lie
            // past the array. The upper bound is the range of uint32, so the casts further down
            // lose nothing.
            if (count == 6 || !ParseInt(field.c_str(), v[count]) || v[count] < 0 || v[count] > 0xFFFFFFFFLL) {
                std::cerr << path << ":" << number << ": malformed operation row\n";
                return false;
            }
            ++count;
        }
        // Blank rows and rows with only a comment carry no operation, yet they count in `number`,
        // so messages give the real row of the file.
        if (count == 0) continue;
        // Frame and action are stored signed, so their limit is tighter than that of the other
        // fields: 3000000000 is accepted as a user but not as a frame.
        if (count < 3 || v[0] > INT32_MAX || v[2] > INT32_MAX) {
            std::cerr << path << ":" << number << ": needs frame, user and action\n";
            return false;
        }
        ops.push_back({static_cast<std::int32_t>(v[0]), static_cast<std::uint32_t>(v[1]),
                       static_cast<std::int32_t>(v[2]), static_cast<std::uint32_t>(v[3]),
                       static_cast<std::uint32_t>(v[4]), static_cast<std::uint32_t>(v[5])});
    }
    // Rows may stand in any frame order in the file. The stable sort keeps rows of the same frame
    // in the order they were written, which a plain sort would not promise.
    std::stable_sort(ops.begin(), ops.end(),
                     [](const HalvexTools::TimedOp& a, const HalvexTools::TimedOp& b) { return a.frame < b.frame; });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The default data folder is found from the running executable, not from the working
    // directory, so the tool can be started from anywhere.
    std::filesystem::path configs = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "Configs";
    // Options are parsed into long long so that the range tests see the number as typed, before it
    // is narrowed for the library.
    long long type = 1, seed = 12345, frames = 6000;
    long long autoPlayers = 0, strength = 2;
    bool hash = false;
    long long seeds = 0, jobs = 4;
    // The two modes have different defaults: seed 12345 and 6000 frames for one battle, seed 1 and
    // 72000 frames for the report. These flags let the report keep its own values unless the user
    // gave one.
    bool typeGiven = false, seedGiven = false, framesGiven = false;
    std::vector<HalvexTools::TimedOp> ops;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that stands last without its value matches no branch below and ends in the
        // usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--hash") {
            hash = true;
        } else if (arg == "--seeds" && hasValue) {
            if (!ParseInt(argv[++i], seeds) || seeds < 1 || seeds > 1000000) return Usage();
        } else if (arg == "--jobs" && hasValue) {
            if (!ParseInt(argv[++i], jobs) || jobs < 1 || jobs > 256) return Usage();
        } else if (arg == "--strength" && hasValue) {
            if (!ParseInt(argv[++i], strength) || strength < 1 || strength > 3) return Usage();
        } else if (arg == "--auto" && hasValue) {
            if (!ParseInt(argv[++i], autoPlayers) || autoPlayers < 0 || autoPlayers > 8) return Usage();
        } else if (arg == "--configs" && hasValue) {
            configs = argv[++i];
        } else if (arg == "--type" && hasValue) {
            if (!ParseInt(argv[++i], type)) return Usage();
            typeGiven = true;
        } else if (arg == "--seed" && hasValue) {
            if (!ParseInt(argv[++i], seed) || seed < 0 || seed > 0xFFFFFFFFLL) return Usage();
            seedGiven = true;
        } else if (arg == "--frames" && hasValue) {
            if (!ParseInt(argv[++i], frames) || frames < 0 || frames > 10000000) return Usage();
            framesGiven = true;
        } else if (arg == "--ops" && hasValue) {
            if (!ReadOps(argv[++i], ops)) return 1;
        } else {
            return Usage();
        }
    }
    std::vector<HalvexTools::AutoPlayer> autos;
    HalvexTools::GameData data;
    std::string error;
    if (!data.Load(configs, &error)) {
        std::cerr << "HalvexSim: " << error << "\n";
        return 1;
    }
    HalvexTools::HeroOperations operations;
    // Only strength 3 gets the heroes' operations, keyed by hero id. If the tables do not load,
    // the map stays empty and the run goes on.
    if (strength == 3) {
        HalvexRules::Tables tables;
        if (HalvexRules::LoadTables(
                static_cast<int>(type), [&](const char* name) { return data.Get(name); }, [](const std::string&) {},
                tables))
            for (const auto& [id, row] : tables.heroes) operations[id] = row.operation;
    }
    // The numbers are derived from the index: i = 0 gives 101, 0, 10, 1 and i = 2 gives 103, 2,
    // 14, 5.
    for (int i = 0; i < autoPlayers; ++i)
        autos.emplace_back(101 + i, i, 10 + 2 * i, 1 + 2 * i, static_cast<HalvexTools::Strength>(strength), operations);
    // The report makes its own battles, so the operations and automatic players set up above play
    // no part in it, and the single battle below is never created.
    if (seeds > 0) {
        HalvexTools::ReportOptions options;
        options.seeds = static_cast<int>(seeds);
        options.jobs = static_cast<int>(jobs);
        if (seedGiven) options.firstSeed = static_cast<std::uint32_t>(seed);
        if (framesGiven) options.maxFrames = static_cast<std::int32_t>(frames);
        std::vector<HalvexTools::Matchup> matchups;
        // Without --type every standard matchup is kept; with it, only those of that battle type,
        // which may leave none.
        for (auto& m : HalvexTools::StandardMatchups())
            if (!typeGiven || m.battleType == type) matchups.push_back(std::move(m));
        if (matchups.empty()) {
            std::cerr << "HalvexSim: the report has no matchups of battle type " << type << "\n";
            return 1;
        }
        if (!HalvexTools::WriteReport([&](const char* name) { return data.Get(name); }, matchups, options, std::cout,
                                      &error)) {
            std::cerr << "HalvexSim: " << error << "\n";
            return 1;
        }
        return 0;
    }
    std::vector<std::string> lines;
    // Each command line goes to the automatic players first and is then stored or printed. The
    // callback holds `autos` and `lines` by reference, so both must outlive the battle.
    auto battle = HalvexRules::Battle::Create(
        static_cast<int>(type), [&](const char* name) { return data.Get(name); },
        [&](const char* line, std::uint32_t len) {
            for (auto& a : autos) a.Observe(std::string_view(line, len));
            if (hash)
                lines.emplace_back(line, len);
            else
                std::printf("%s\n", line);
        },
        [](const std::string& text) { std::fprintf(stderr, "Halvex: %s\n", text.c_str()); });
    if (!battle) return 1;
    // Four players for type 1000, one for type 2, two for the rest. This sets the roster and does
    // not depend on --auto.
    const int players = type == 1000 ? 4 : (type == 2 ? 1 : 2);
    HalvexTools::Feed feed;
    // The feed ties the play loop to the battle: it hands over encoded frames, starts the battle
    // and asks whether it has ended.
    feed.frame = [&](const std::vector<std::uint8_t>& f) { battle->OnRcvMsg(101, f.data(), f.size()); };
    feed.start = [&](bool reconnect) { battle->BattleStart(reconnect); };
    feed.ended = [&] { return battle->Ended(); };
    const HalvexTools::Planner list = HalvexTools::ListPlanner(ops);
    // For a given frame the operations from the file come before those of the automatic players,
    // who follow in index order.
    const HalvexTools::Planner plan = [&](std::int32_t f, std::vector<HalvexTools::TimedOp>& out) {
        list(f, out);
        for (auto& a : autos) a.Plan(f, out);
    };
    HalvexTools::Play(feed, HalvexTools::DefaultRoster(static_cast<std::uint32_t>(seed), players), plan,
                      static_cast<std::int32_t>(frames));
    // The hash is padded to 16 hex digits, so two runs can be compared by one fixed-width value in
    // place of their full output.
    if (hash) std::printf("hash: %016" PRIx64 "\nlines: %zu\n", HalvexTools::HashLines(lines), lines.size());
    std::printf("frames: %d\nwinner: %d\n", battle->Frame(), battle->Winner());
    return 0;
}
