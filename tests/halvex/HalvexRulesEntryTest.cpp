// The rules mode of the real libHalvex.so through its entry points: the frame rules of the command
// lines over a whole battle, and the same lines from the same frames.
#include "common/HalvexLib.h"
#include "halvex/RulesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using HalvexTools::AutoPlayer;
using Testing::Fields;
using Lines = std::vector<std::string>;

// The line callback has no context argument, so the lines of the running battle collect in this
// global. SetUp empties it, and a test that starts another battle has to clear it itself.
Lines g_lines;

void Record(const char* line, uint32_t len) { g_lines.emplace_back(line, len); }
const char* Serve(const char* name, uint32_t) { return Testing::BuiltGameData().Get(name); }

class HalvexRulesEntryTest : public ::testing::Test {
protected:
    // Stops after BattleInit, before roster and start, so that a test can look at what happens in
    // between.
    void SetUp() override {
        ASSERT_TRUE(lib.Complete());
        g_lines.clear();
        lib.SetScript(nullptr, 0);
        lib.Create();
        lib.InitModule(&Serve);
        ASSERT_EQ(lib.BattleInit(1, &Record), 0);
    }
    // Runs after every test, so a test that calls Release itself has to call Create again before
    // it ends.
    void TearDown() override { lib.Release(); }

    // Everything goes in as actor 101, the operations planned for user 102 included.
    void Send(const std::vector<std::uint8_t>& frame) {
        lib.OnRcvMsg(101, frame.data(), static_cast<uint16_t>(frame.size()));
    }

    // Two automatic players over `frames` ticks; the lines each tick produced.
    std::vector<Lines> PlayTicks(int frames) {
        // The first two arguments are user id and camp: 101 plays camp 0 and 102 plays camp 1.
        AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 12, 3);
        std::vector<Lines> ticks;
        for (int f = 1; f <= frames; ++f) {
            std::vector<HalvexTools::TimedOp> ops;
            p1.Plan(f, ops);
            p2.Plan(f, ops);
            for (auto& op : ops) {
                // The operation is stamped with the tick about to be sent, whatever frame the plan
                // gave it.
                op.frame = f;
                Send(HalvexTools::OptFrame(op));
            }
            // Taken after the operations and right before the tick, so `ticks` holds only what the
            // tick itself produced. It is an index because g_lines may reallocate while it grows.
            const std::size_t before = g_lines.size();
            Send(HalvexRules::EncodeFrameNum(static_cast<std::uint32_t>(f) + HalvexTools::kServerFrameOffset));
            ticks.emplace_back(g_lines.begin() + static_cast<long>(before), g_lines.end());
            // Both players see the lines of both camps before they plan the next frame; their
            // choices therefore depend on the library's output, not only on their own settings.
            for (const auto& l : ticks.back()) {
                p1.Observe(l);
                p2.Observe(l);
            }
        }
        return ticks;
    }

    void Open(std::uint32_t seed) {
        Send(HalvexRules::EncodeHero(HalvexTools::DefaultRoster(seed)));
        HalvexRules::LoginRateMsg all;
        all.action = 1;
        Send(HalvexRules::EncodeLoginRate(all));
        lib.BattleStart(0);
    }

    Testing::HalvexLib lib;
};

// Fields of every command the rules send; 61 has 4 or 6.
const std::map<int, std::set<std::size_t>> kFieldCounts = {
    {1, {8}},  {2, {7}},  {3, {7}},  {4, {5}},  {5, {4}},   {6, {7}},  {21, {7}}, {22, {4}}, {23, {9}},
    {24, {5}}, {27, {4}}, {28, {4}}, {29, {7}}, {41, {11}}, {44, {3}}, {45, {4}}, {47, {5}}, {61, {4, 6}},
    {62, {4}}, {63, {3}}, {64, {3}}, {66, {3}}, {67, {5}},  {68, {3}}, {69, {3}},
};

// Accepts integers separated by single commas: "24,-3,5" passes, while "24,,5", "5-3" and "1,-"
// fail.
bool WellFormed(const std::string& line) {
    if (line.empty() || line.front() == ',' || line.back() == ',') return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool digit = c >= '0' && c <= '9';
        const bool minus = c == '-' && (i == 0 || line[i - 1] == ',') && i + 1 < line.size() && line[i + 1] != ',';
        // Reading line[i - 1] is in range because a line that begins with a comma has already been
        // refused.
        const bool comma = c == ',' && line[i - 1] != ',';
        if (!digit && !minus && !comma) return false;
    }
    return true;
}

TEST_F(HalvexRulesEntryTest, LinesFollowTheFrameRulesOverAWholeBattle) {
    // Nothing before the roster and the battle world; ticks before the start are not battle frames.
    Send(HalvexRules::EncodeFrameNum(1000));
    Send(HalvexRules::EncodeHero(HalvexTools::DefaultRoster(11)));
    Send(HalvexRules::EncodeFrameNum(1000));
    EXPECT_TRUE(g_lines.empty());
    HalvexRules::LoginRateMsg all;
    all.action = 1;
    Send(HalvexRules::EncodeLoginRate(all));
    // The battle world opens with a 62 and a 61 line for each of the two camps, all at frame 0.
    EXPECT_EQ(g_lines, (Lines{"62,0,0,20", "61,0,0,100", "62,0,1,20", "61,0,1,100"}));
    // The world exists now, but BattleStart has not been called, so this tick must leave the count
    // at four.
    Send(HalvexRules::EncodeFrameNum(1000));
    EXPECT_EQ(g_lines.size(), 4u);
    lib.BattleStart(0);

    // The whole battle is played first and checked afterwards. The four opening lines came before
    // it and are in none of the ticks.
    const std::vector<Lines> ticks = PlayTicks(3000);
    std::map<int, std::set<int>> liveMonsters, liveHeroes;  // camp -> instance ids
    std::map<int, std::map<int, int>> lastId;               // collection -> camp -> last id
    int frame = 0;
    bool ended = false;
    for (const Lines& tick : ticks) {
        if (ended) {
            EXPECT_TRUE(tick.empty()) << "a line after 66";
            continue;
        }
        ASSERT_FALSE(tick.empty());
        // Counted before this tick's lines change the sets, for the movement check at the end of
        // the loop.
        std::map<int, std::size_t> liveBefore;
        for (const auto& [camp, ids] : liveMonsters) liveBefore[camp] = ids.size();
        EXPECT_EQ(tick.front(), "63," + std::to_string(frame + 1) + ",0");
        ++frame;
        for (std::size_t i = 0; i < tick.size(); ++i) {
            const std::string& line = tick[i];
            ASSERT_TRUE(WellFormed(line)) << line;
            const auto f = Fields(line);
            ASSERT_GE(f.size(), 3u) << line;
            ASSERT_TRUE(kFieldCounts.count(f[0])) << line;
            EXPECT_TRUE(kFieldCounts.at(f[0]).count(f.size())) << line;
            EXPECT_EQ(f[1], frame) << line;
            if (i > 0) {
                EXPECT_NE(f[0], 63) << "two 63 in one tick";
            }
            const int camp = f[2];
            // Ids run separately per collection (1 heroes, 2 monsters) and camp. They must rise
            // but may skip: 4 then 7 passes, 7 then 7 fails. The last id starts at 0, so the first
            // one must be positive.
            auto fresh = [&](int collection, int id) {
                int& last = lastId[collection][camp];
                EXPECT_GT(id, last) << "instance id reused or out of order: " << line;
                last = id;
            };
            switch (f[0]) {
                // These four commands each bring a new hero instance, with its id in field 4.
                case 1:
                case 2:
                case 3:
                case 6:
                    fresh(1, f[4]);
                    liveHeroes[camp].insert(f[4]);
                    break;
                // Field 3 names the hero that leaves. Erasing must find it, so removing an unknown
                // hero, or the same one twice, fails.
                case 5: EXPECT_EQ(liveHeroes[camp].erase(f[3]), 1u) << line; break;
                case 21:
                    fresh(2, f[4]);
                    liveMonsters[camp].insert(f[4]);
                    break;
                case 24:
                // Checked in line order: a 23 or 24 for a monster whose 22 came earlier, even in
                // the same tick, fails.
                case 23: EXPECT_TRUE(liveMonsters[camp].count(f[3])) << line; break;
                case 22: EXPECT_EQ(liveMonsters[camp].erase(f[3]), 1u) << line; break;
                case 66:
                    ended = true;
                    EXPECT_EQ(i + 1, tick.size()) << "a line after 66";
                    break;
                default: break;
            }
        }
        // Every monster alive at the start of the frame moves once in it.
        if (!ended) {
            // With three monsters alive before the tick, one arriving and one dying in it, exactly
            // three 24 lines are expected. A camp with living monsters but no 24 line reads as 0
            // here and fails. The tick that ends the battle is exempt.
            std::map<int, std::size_t> moves;
            for (const auto& line : tick)
                if (line.rfind("24,", 0) == 0) ++moves[Fields(line)[2]];
            for (const auto& [camp, n] : liveBefore) EXPECT_EQ(moves[camp], n) << "frame " << frame;
        }
    }
    EXPECT_GT(lastId[1][0], 3) << "the players bought heroes";
    EXPECT_GT(lastId[2][0], 10) << "monsters came";
}

// Plays one seed twice through a full release and create, so state left over from the first battle
// would show as a different hash.
TEST_F(HalvexRulesEntryTest, TheSameFramesGiveTheSameLines) {
    Open(5);
    PlayTicks(3000);
    // A copy, because g_lines is cleared for the next battles and the last comparison still needs
    // these lines.
    const Lines first = g_lines;
    // Both players keep their battle going for all of the 3000 frames.
    ASSERT_FALSE(first.empty());
    // The tick line of frame 3000 shows that the battle ran to the end; without it two battles
    // that stopped early could match just as well.
    EXPECT_EQ(std::count(first.begin(), first.end(), "63,3000,0"), 1);
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const std::string& l) { return l.rfind("66,", 0) == 0; }),
              0);
    const std::uint64_t hash = HalvexTools::HashLines(first);
    lib.Release();

    g_lines.clear();
    lib.Create();
    lib.InitModule(&Serve);
    ASSERT_EQ(lib.BattleInit(1, &Record), 0);
    Open(5);
    PlayTicks(3000);
    EXPECT_EQ(HalvexTools::HashLines(g_lines), hash);
    EXPECT_EQ(g_lines.size(), first.size());
    ::testing::Test::RecordProperty("lines_hash", std::to_string(hash));

    // A different seed gives a different battle.
    lib.Release();
    g_lines.clear();
    lib.Create();
    lib.InitModule(&Serve);
    ASSERT_EQ(lib.BattleInit(1, &Record), 0);
    Open(6);
    PlayTicks(300);
    // This battle has 300 ticks against 3000, so only an equally long beginning of the first is
    // compared. Otherwise the differing lengths alone would satisfy the check.
    EXPECT_NE(Lines(g_lines.begin(), g_lines.end()),
              Lines(first.begin(), first.begin() + static_cast<long>(std::min(first.size(), g_lines.size()))));
}

TEST_F(HalvexRulesEntryTest, BattleInitRefusesWithoutTheGameData) {
    lib.Release();
    lib.Create();
    // Only monsterwave.json is spoiled and every other name gets the real data, so the refusal can
    // be tied to that one table.
    lib.InitModule([](const char* name, uint32_t) -> const char* {
        return std::string(name) == "monsterwave.json" ? "not json" : Testing::BuiltGameData().Get(name);
    });
    testing::internal::CaptureStderr();
    EXPECT_NE(lib.BattleInit(1, &Record), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not valid JSON:monsterwave.json"), std::string::npos) << err;
    // After the refused init a roster must produce no line either.
    Send(HalvexRules::EncodeHero(HalvexTools::DefaultRoster(1)));
    EXPECT_TRUE(g_lines.empty());
}

}  // namespace
