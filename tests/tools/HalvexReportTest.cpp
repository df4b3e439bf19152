// The balance report's automatic players and its tables, over the built game data.
#include "tools/HalvexReport.h"

#include "halvex/rules/Wire.h"
#include "tools/HalvexData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using HalvexTools::Strength;

// Loaded once, on the first call, and then shared by the tests of this process. The folder is
// found beside the running executable through /proc, so the working directory does not matter. A
// failed load is reported with ADD_FAILURE because the lambda returns a value, which the ASSERT
// macros do not allow.
const HalvexTools::GameData& Data() {
    static const HalvexTools::GameData data = [] {
        HalvexTools::GameData d;
        std::string error;
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "Configs";
        if (!d.Load(dir, &error)) ADD_FAILURE() << error;
        return d;
    }();
    return data;
}

HalvexRules::ConfigSource Source() {
    return [](const char* name) { return Data().Get(name); };
}

// Each pairing is played twice with the camps swapped. The winner index has to follow the stronger
// player from 0 to 1, which rules out a win that comes from the camp alone.
TEST(HalvexReportTest, StrongerAutomaticPlayersWinFromEitherCamp) {
    HalvexRules::Tables tables;
    ASSERT_TRUE(HalvexRules::LoadTables(
        1, Source(), [](const std::string&) {}, tables));
    struct Case {
        Strength strong, weak;
    };
    for (const Case c : {Case{Strength::Buy, Strength::Idle}, Case{Strength::Master, Strength::Buy}})
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            const auto first = HalvexTools::PlayAuto(tables, 1, seed, {c.strong, c.weak}, 12000);
            const auto second = HalvexTools::PlayAuto(tables, 1, seed, {c.weak, c.strong}, 12000);
            EXPECT_EQ(first.winner, 0) << "seed " << seed;
            EXPECT_EQ(second.winner, 1) << "seed " << seed;
        }
}

TEST(HalvexReportTest, TheTablesCountWinsLengthsAndBattlesCutShort) {
    const std::vector<HalvexTools::Matchup> matchups = {{"idle-idle", 1, {Strength::Idle, Strength::Idle}, false},
                                                        {"idle", 2, {Strength::Idle}, false}};
    HalvexTools::ReportOptions options;
    options.seeds = 4;
    options.jobs = 2;
    std::ostringstream full;
    std::string error;
    ASSERT_TRUE(HalvexTools::WriteReport(Source(), matchups, options, full, &error)) << error;
    const std::string text = full.str();
    EXPECT_NE(text.find("PvP (type 1), 4 seeds from 1"), std::string::npos) << text;
    EXPECT_NE(text.find("PvE (type 2)"), std::string::npos) << text;
    // Two idle players: every battle ends, so none is counted as not ended; alone, nobody clears.
    const auto row = text.find("idle-idle");
    ASSERT_NE(row, std::string::npos);
    const std::string line = text.substr(row, text.find('\n', row) - row);
    // The last column counts battles that did not end. With 4 seeds it has one digit, so looking
    // at the last character is enough.
    EXPECT_EQ(line.back(), '0') << line;
    EXPECT_NE(text.find("c0 0.0%"), std::string::npos) << "idle never clears a PvE battle: " << text;

    // Cut at ten seconds, no battle ends.
    options.maxFrames = 100;
    // At a tenth of a second per frame, 100 frames are the ten seconds. Only the first matchup is
    // run again, into a fresh stream, so the earlier rows cannot be found by mistake.
    std::ostringstream cut;
    ASSERT_TRUE(HalvexTools::WriteReport(Source(), {matchups.front()}, options, cut, &error)) << error;
    const std::string cutText = cut.str();
    const auto cutRow = cutText.find("idle-idle");
    ASSERT_NE(cutRow, std::string::npos);
    const std::string cutLine = cutText.substr(cutRow, cutText.find('\n', cutRow) - cutRow);
    // All four seeds are cut short. The space in front of the 4 makes sure it is the whole column
    // and not the end of a longer number.
    EXPECT_EQ(cutLine.substr(cutLine.size() - 2), " 4") << cutLine;
}

}  // namespace
