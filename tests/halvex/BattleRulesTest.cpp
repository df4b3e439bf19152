// The battle rules driven directly: operations, monsters, bosses, talents, the end, the reconnect
// catch-up, bad input and the operations sent to the server.
#include "halvex/RulesFixture.h"
#include "tools/HalvexReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using HalvexTools::DefaultRoster;
using Testing::Fields;
using Testing::RulesBattle;
using Lines = std::vector<std::string>;

// Battle types, which select the mode row. The tests also pass plain numbers: 2 for PvE, 1000 for
// the melee and 999 for a type that has no row.
constexpr int kPvp = 1;
constexpr int kGuide1 = 4;

// Gives each player a deck of one level 1 hero, so a buy that leaves the choice to the rules can
// only produce that hero. The two lists belong together and must keep the same length.
HalvexRules::HeroMsg OneHeroDeck(std::uint32_t seed, std::uint32_t hero) {
    auto roster = DefaultRoster(seed);
    for (auto& info : roster.infos) {
        info.heroTypeId = {hero};
        info.heroLev = {1};
    }
    return roster;
}

// The first line that starts with `prefix`, from index `from`; -1 when none.
long Find(const Lines& lines, const std::string& prefix, std::size_t from = 0) {
    // rfind with position 0 tries only the start of the line, so the prefix "1," does not match a
    // line beginning with "21,". A start index past the end finds nothing.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
}

// Each line begins with its code and, after the opening, the frame. Expected energy follows the
// costs: 100 - 10 = 90, then 75, 55 and 30.
TEST(BattleRulesTest, TutorialBuysMergeAndChangeGiveTheirLines) {
    RulesBattle b(kGuide1);
    ASSERT_TRUE(b.battle);
    auto roster = DefaultRoster(1);
    roster.infos[0].heroTypeId = {1001, 1006};
    roster.infos[0].heroLev = {1, 1};
    b.Open(roster);
    const std::size_t start = b.lines.size();
    // Buys name hero and cell in tutorials; costs 10, 15, 20, 25 from the produce table.
    b.Op(101, 1, 1001, 3);
    b.Op(101, 1, 1001, 5);
    b.Tick();
    b.Op(101, 2, 3, 5);
    b.Tick();
    b.Op(101, 1, 1006, 1);
    b.Op(101, 1, 1001, 7);
    b.Tick();
    b.Op(101, 2, 1, 7);  // a Warden cannot merge with an archer: refused
    b.Op(101, 6, 1, 7);  // but changes places with it
    b.Tick();
    const Lines expected = {
        "63,1,0",
        "1,1,0,1001,1,1,3,0",
        "61,1,0,90",
        "1,1,0,1001,2,1,5,0",
        "61,1,0,75",
        "63,2,0",
        "5,2,0,1",
        "5,2,0,2",
        "2,2,0,1001,3,2,5",
        "63,3,0",
        "1,3,0,1006,4,1,1,0",
        "61,3,0,55",
        "1,3,0,1001,5,1,7,0",
        "61,3,0,30",
        "63,4,0",
        "4,4,0,1,7",
    };
    EXPECT_EQ(b.Since(start), expected);
    EXPECT_TRUE(b.Logged("not allowed"));
}

TEST(BattleRulesTest, SeededBuysAndMergeGiveTheSameLinesEveryRun) {
    // Builds a whole new battle on each call, so two equal results show that the lines depend on
    // the seed and the operations and on nothing left from an earlier run.
    auto play = [] {
        RulesBattle b(kPvp);
        b.Open(OneHeroDeck(42, 1001));
        b.Op(101, 1);
        b.Op(101, 1);
        b.Tick();
        // Merge the two archers, wherever the rules put them.
        int cells[2] = {-1, -1};
        int n = 0;
        for (const auto& l : b.lines)
            if (l.rfind("1,1,0,", 0) == 0) cells[n++] = Fields(l)[6];
        EXPECT_EQ(n, 2);
        b.Op(101, 2, static_cast<std::uint32_t>(cells[0]), static_cast<std::uint32_t>(cells[1]));
        b.Tick();
        return b.lines;
    };
    const Lines lines = play();
    EXPECT_EQ(lines, play());
    // A PvP player starts with 20 lives: enough that one who does nothing lasts a minute. The cells
    // come from camp 0's own stream of seed 42.
    const Lines expected = {
        "62,0,0,20",          "61,0,0,100", "62,0,1,20", "61,0,1,100", "63,1,0",  "1,1,0,1001,1,1,11,0", "61,1,0,90",
        "1,1,0,1001,2,1,6,0", "61,1,0,75",  "63,2,0",    "5,2,0,1",    "5,2,0,2", "2,2,0,1001,3,2,6"};
    EXPECT_EQ(lines, expected);
}

TEST(BattleRulesTest, AnEnergySkillGivesItsPlayerEnergyAndHitsNothing) {
    // The Monk's skill (type 301, every 5 s) adds its value to its own player's energy, monsters or
    // not; in PvE the other camp's player gets it too.
    for (const int type : {kPvp, 2}) {
        RulesBattle b(type);
        b.Open(OneHeroDeck(3, 1004));
        b.Op(101, 1);
        // 160 frames of 100 ms are 16 seconds, just enough for three charges of 5 seconds and not
        // for a fourth.
        for (int f = 0; f < 160; ++f) b.Tick();
        const long bought = Find(b.lines, "1,1,0,1004,");
        ASSERT_GE(bought, 0) << type;
        const std::int32_t cell = Fields(b.lines[bought])[6];
        std::vector<std::int32_t> gifts, shared;  // frames of the Monk's energy lines, for camps 0 and 1
        // The line right after a buy is the buyer's new energy; the sums below start from it. Camp
        // 1 buys nothing, so its count starts from the opening 100.
        std::int32_t energy = Fields(b.lines[bought + 1])[3];
        std::int32_t other = 100;
        for (const auto& l : b.lines) {
            const auto f = Fields(l);
            if (f[0] == 41 && f.size() > 5) {
                EXPECT_NE(f[5] / 1000, 104) << "the Monk shot at a monster: " << l;
            }
            if (f[0] == 23 && f.size() > 7) {
                EXPECT_NE(f[7] / 1000, 104) << "the Monk hit a monster: " << l;
            }
            if (f[0] == 61 && f[2] == 1) {
                if (f.size() == 4 && f[3] == other + 4) shared.push_back(f[1]);
                other = f[3];
            }
            // Leaves out other codes, the other camp, the opening lines and the buy in frame 1.
            // What remains is camp 0's energy: six fields with the Monk's cell mark a gift, and
            // any other line just moves the running total.
            if (f[0] != 61 || f[2] != 0 || f[1] <= 1) continue;
            if (f.size() == 6 && f[4] == cell) {
                EXPECT_EQ(f[3], energy + f[5]) << l;
                EXPECT_EQ(f[5], 4) << "the value of the star-1 row: " << l;
                gifts.push_back(f[1]);
            }
            energy = f[3];
        }
        // Charged from the frame it is bought in: 50 frames of 100 ms.
        EXPECT_EQ(gifts, (std::vector<std::int32_t>{50, 100, 150})) << type;
        // In PvE the other player must be paid in the very frames of the gifts; in PvP that list
        // must stay empty.
        EXPECT_EQ(shared, type == 2 ? gifts : std::vector<std::int32_t>{}) << type;
    }
}

TEST(BattleRulesTest, HeroesKillAMonsterAndEarnItsEnergy) {
    RulesBattle b(kPvp);
    b.Open(OneHeroDeck(3, 1001));
    for (int i = 0; i < 4; ++i) b.Op(101, 1);
    // 200 frames stop before frame 230, when the first boss of a PvP battle arrives, so the damage
    // check below meets ordinary monsters only.
    for (int f = 0; f < 200; ++f) b.Tick();
    const long born = Find(b.lines, "21,");
    ASSERT_GE(born, 0);
    const auto add = Fields(b.lines[born]);
    ASSERT_EQ(add.size(), 7u);
    EXPECT_EQ(add[1], 30);  // global 1: the first monster 3 s after the start
    // Follow camp 0's first monster: every hit lowers its HP by the damage of the line, until 0.
    int hp = add[5];
    long dead = -1;
    for (std::size_t i = 0; i < b.lines.size() && dead < 0; ++i) {
        const auto f = Fields(b.lines[i]);
        if (f[0] == 23 && f[2] == 0 && f[3] == add[4]) {
            ASSERT_EQ(f.size(), 9u);
            const auto shot = Fields(b.lines[i - 1]);
            ASSERT_EQ(shot.size(), 11u);
            EXPECT_EQ(shot[0], 41);
            EXPECT_EQ(shot[9], add[4]);
            // Damage beyond the remaining HP is cut off at 0, so 10 HP hit for 22 gives 0 and not
            // -12.
            EXPECT_EQ(f[4], std::max(0, hp - f[8]));
            hp = f[4];
            if (hp == 0) dead = static_cast<long>(i);
        }
    }
    ASSERT_GE(dead, 0) << "the monster never died";
    // Star-1 archers hit for 22; a critical hit (10 percent) for 22 x 1500 per mille of the roster; the orc's
    // reduction (100 per mille) takes its share off.
    std::map<int, int> monsterOf;
    int criticals = 0, hits = 0;
    for (const auto& l : b.lines) {
        const auto f = Fields(l);
        // The type is known only from the birth line, which precedes every hit on that monster, so
        // one pass over the lines is enough.
        if (f[0] == 21 && f[2] == 0) monsterOf[f[4]] = f[3];
        if (f[0] != 23 || f[2] != 0) continue;
        ++hits;
        criticals += f[5];
        const bool orc = monsterOf[f[3]] == 2003;
        // Worked out: 22 x 1.5 = 33 for a critical hit. The orc (2003) takes 90 percent, so 22
        // becomes 19.8 and 33 becomes 29.7, which round to 20 and 30.
        EXPECT_EQ(f[8], f[5] == 1 ? (orc ? 30 : 33) : (orc ? 20 : 22)) << l;
    }
    EXPECT_GT(criticals, 0);
    // A loose bound: about a tenth of the hits should be critical, and a third leaves room for the
    // luck of one seed.
    EXPECT_LT(criticals, hits / 3);
    // A death gives its lines in a fixed order: the hit that reaches 0, the removal (22), the
    // energy of the player (61) and the reward (28), which repeats the amount.
    EXPECT_EQ(b.lines[dead + 1], "22," + std::to_string(Fields(b.lines[dead])[1]) + ",0," + std::to_string(add[4]));
    const auto energy = Fields(b.lines[dead + 2]);
    ASSERT_EQ(energy.size(), 6u);  // 61 with the cell of the hero and the amount
    EXPECT_EQ(energy[0], 61);
    EXPECT_GT(energy[5], 0);
    EXPECT_EQ(b.lines[dead + 3], "28," + std::to_string(energy[1]) + ",0," + std::to_string(energy[5]));
}

TEST(BattleRulesTest, AMonsterWalksTheLaneAndCostsALife) {
    RulesBattle b(kPvp);
    b.Open(DefaultRoster(5));
    for (int f = 0; f < 300 && !b.battle->Ended(); ++f) b.Tick();
    // The prefix fixes frame 30, camp 0, monster type 2001 and number 1, the monster followed
    // below.
    const long born = Find(b.lines, "21,30,0,2001,1,");
    ASSERT_GE(born, 0);
    std::vector<int> dists;
    long gone = -1;
    for (std::size_t i = static_cast<std::size_t>(born); i < b.lines.size() && gone < 0; ++i) {
        const auto f = Fields(b.lines[i]);
        if (f[0] == 24 && f[2] == 0 && f[3] == 1) dists.push_back(f[4]);
        if (f[0] == 22 && f[2] == 0 && f[3] == 1) gone = static_cast<long>(i);
    }
    ASSERT_GE(gone, 0);
    // Speed 1500 per second: 150 a frame, one 24 a frame, up to the lane's end (30000).
    ASSERT_EQ(dists.size(), 200u);
    for (std::size_t i = 0; i < dists.size(); ++i) EXPECT_EQ(dists[i], static_cast<int>(150 * (i + 1)));
    // The player's life drops by the monster's damage (1) from what the last 62 said.
    int life = -1;
    // Takes the last life line before the monster left, so the check does not depend on the
    // starting 20 or on earlier losses.
    for (long i = 0; i < gone; ++i) {
        const auto f = Fields(b.lines[static_cast<std::size_t>(i)]);
        if (f[0] == 62 && f[2] == 0) life = f[3];
    }
    EXPECT_EQ(b.lines[gone + 1], "62," + std::to_string(Fields(b.lines[gone])[1]) + ",0," + std::to_string(life - 1));
}

TEST(BattleRulesTest, NobodyPlayingEndsTheBattleAndNothingFollows) {
    RulesBattle b(kPvp);
    b.Open(DefaultRoster(5));
    // The bound of 6000 frames, ten minutes at 100 ms, keeps the test from running forever if the
    // battle never ends.
    for (int f = 0; f < 6000 && !b.battle->Ended(); ++f) b.Tick();
    ASSERT_TRUE(b.battle->Ended());
    EXPECT_LE(b.battle->Frame(), 6000);  // within ten minutes of battle time
    const auto end = Fields(b.lines.back());
    EXPECT_EQ(end[0], 66);
    const std::size_t count = b.lines.size();
    b.Tick();
    b.Op(101, 1);
    b.Tick();
    EXPECT_EQ(b.lines.size(), count);
}

TEST(BattleRulesTest, TwoIdlePlayersFallTogetherAndTheSeedNamesTheWinner) {
    std::set<std::int32_t> winners;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        RulesBattle b(kPvp);
        b.Open(DefaultRoster(seed));
        while (!b.battle->Ended() && b.frame < 6000) b.Tick();
        ASSERT_TRUE(b.battle->Ended()) << "seed " << seed;
        const auto end = Fields(b.lines.back());
        // Field 1 is the frame, so 600 of them at 100 ms make the minute.
        EXPECT_GE(end[1], 600) << "an idle player lasts a minute, seed " << seed;
        // Both lanes moved before anyone fell: both lives reach 0 in the frame of the 66.
        std::set<std::int32_t> out;
        for (const auto& l : b.lines) {
            const auto f = Fields(l);
            if (f[0] == 62 && f[1] == end[1] && f[3] == 0) out.insert(f[2]);
        }
        EXPECT_EQ(out, (std::set<std::int32_t>{0, 1})) << "seed " << seed;
        winners.insert(end[2]);
    }
    // Both camps reach 0 in the same frame, so a rule that took the first or the last camp would
    // name one winner for all eight seeds. Seeing both shows that the seed decides.
    EXPECT_EQ(winners, (std::set<std::int32_t>{0, 1})) << "the order of the camps decides nothing";
}

TEST(BattleRulesTest, MonstersKeepGrowingPastTheLastStrengthRow) {
    // Players who cannot lose, so that the waves run well past the table's last row (180 s).
    HalvexTools::GameData data = Testing::BuiltGameData();
    std::string mode = data.Get("modebase.json");
    // The first MasterHealth is the PvP row's (20): make it a million.
    const auto key = mode.find("\"MasterHealth\"");
    ASSERT_NE(key, std::string::npos);
    const auto digits = mode.find_first_of("0123456789", key);
    const auto after = mode.find_first_not_of("0123456789", digits);
    // Guards the text edit: if the first row of the table were no longer the one with 20 lives,
    // the test would stop here instead of changing some other row.
    ASSERT_EQ(mode.substr(digits, after - digits), "20");
    mode.replace(digits, after - digits, "1000000");
    data.Set("modebase.json", mode);
    RulesBattle b(kPvp, data);
    b.Open(DefaultRoster(3));
    while (b.frame < 3600) b.Tick();
    ASSERT_FALSE(b.battle->Ended());
    // The slimes (hp base 1000) of camp 0 by spawn frame: the row's 280 until 180 s, more after.
    std::map<std::int32_t, std::int32_t> slime;
    for (const auto& l : b.lines) {
        const auto f = Fields(l);
        // Keyed by birth frame, so the map is sorted by time; of several slimes born in one frame
        // the last one read stays.
        if (f[0] == 21 && f[2] == 0 && f[3] == 2001) slime[f[1]] = f[5];
    }
    ASSERT_FALSE(slime.empty());
    std::int32_t last = 0;
    for (const auto& [frame, hp] : slime) {
        // Up to frame 1800 the rows of the table still apply. After that the HP may stay level
        // between two births but must not fall.
        if (frame <= 1800) continue;
        EXPECT_GE(hp, last) << "frame " << frame;
        last = hp;
    }
    // The last slime must have more than 4 x 280 = 1120 HP.
    EXPECT_GT(slime.rbegin()->second, 4 * 280) << "three minutes past the row the hp has grown well beyond it";
}

TEST(BattleRulesTest, APlayerWhoBuysAndMergesBeatsOneWhoDoesNothing) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        RulesBattle b(kPvp);
        HalvexTools::AutoPlayer player(102, 1, 10, 1);
        b.Open(DefaultRoster(seed));
        while (!b.battle->Ended() && b.frame < 6000) {
            // One round of a driven battle: plan for the frame about to run, send the operations,
            // tick, then show the player only the lines this round added. Without the last step it
            // would plan without knowing what its operations achieved.
            const std::size_t seen = b.lines.size();
            std::vector<HalvexTools::TimedOp> ops;
            player.Plan(b.frame + 1, ops);
            for (const auto& op : ops) b.Op(op.user, op.action, op.data1, op.data2);
            b.Tick();
            for (std::size_t i = seen; i < b.lines.size(); ++i) player.Observe(b.lines[i]);
        }
        // Only camp 1 is driven here, so it has to win for each seed, whatever the draw of the
        // waves.
        EXPECT_EQ(b.battle->Winner(), 1) << "seed " << seed;
    }
}

TEST(BattleRulesTest, TheWavesBossArrivesOnItsInterval) {
    RulesBattle b(kPvp);
    // Both camps are played automatically so that the two sides hold out until the boss arrives.
    HalvexTools::AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 10, 1);
    b.Open(DefaultRoster(9));
    while (!b.battle->Ended() && b.frame < 400) {
        const std::size_t seen = b.lines.size();
        std::vector<HalvexTools::TimedOp> ops;
        p1.Plan(b.frame + 1, ops);
        p2.Plan(b.frame + 1, ops);
        for (const auto& op : ops) b.Op(op.user, op.action, op.data1, op.data2);
        b.Tick();
        for (std::size_t i = seen; i < b.lines.size(); ++i) {
            p1.Observe(b.lines[i]);
            p2.Observe(b.lines[i]);
        }
    }
    // Wave 101 starts at frame 30; its boss row: 20 s, boss 3001; HP 60 of the strength row x 3000 per mille.
    const long wave = Find(b.lines, "27,");
    ASSERT_GE(wave, 0);
    EXPECT_EQ(b.lines[wave], "27,230,101,3001");
    EXPECT_EQ(b.lines[wave + 1], "29,230,0,3001,20000,60000,0");
    EXPECT_EQ(b.lines[wave + 2], "29,230,1,3001,20000,60000,0");
    const auto boss = Fields(b.lines[wave + 3]);
    EXPECT_EQ(boss[0], 21);
    EXPECT_EQ(boss[3], 3001);
    EXPECT_EQ(boss[5], 180);
}

TEST(BattleRulesTest, TalentsCostEnergyAndCoolDown) {
    RulesBattle b(kPvp);
    b.Open(DefaultRoster(5));
    const std::size_t start = b.lines.size();
    b.Op(101, 8, 0);  // Meteor: 30 energy
    b.Tick();
    b.Op(101, 8, 0);  // still cooling down
    b.Op(101, 8, 5);  // no such talent
    b.Tick();
    b.Op(101, 8, 1);  // Windfall: 10 energy, gives 40
    b.Tick();
    const Lines expected = {"63,1,0", "61,1,0,70", "45,1,0,800001", "63,2,0",
                            "63,3,0", "61,3,0,60", "45,3,0,800002", "61,3,0,100"};
    EXPECT_EQ(b.Since(start), expected);
    EXPECT_TRUE(b.Logged("cooling down"));
    EXPECT_TRUE(b.Logged("no talent at index 5"));
}

TEST(BattleRulesTest, AMeleeKnocksPlayersOutUntilOneIsLeft) {
    RulesBattle b(1000);
    b.Open(DefaultRoster(5, 4));
    // The first phase, and the camp the local player (camp 0) fights.
    EXPECT_EQ(Find(b.lines, "69,0,1"), 8);
    EXPECT_EQ(Find(b.lines, "68,0,1"), 9);
    while (!b.battle->Ended() && b.frame < 6000) b.Tick();
    Lines knockOuts;
    // Cuts the code and the frame off, since the frame is not the point here. Searching from index
    // 3 skips the comma after the code, so "67,700,1,4,-1" would become ",1,4,-1".
    for (const auto& l : b.lines)
        if (l.rfind("67,", 0) == 0 || l.rfind("66,", 0) == 0) knockOuts.push_back(l.substr(l.find(',', 3)));
    // Nobody defends: all fall in the same frame, in an order drawn from the seed (not the camps'),
    // ranked from last to second; the one drawn last wins.
    EXPECT_EQ(knockOuts, (Lines{",1,4,-1", ",3,3,-1", ",2,2,-1", ",0"}));
    EXPECT_EQ(b.battle->Winner(), 0);
}

TEST(BattleRulesTest, AMeleeTargetChoiceComesBackAsItsLineToTheChooserOnly) {
    RulesBattle b(1000);
    b.Open(DefaultRoster(5, 4));
    const std::size_t start = b.lines.size();
    b.Op(101, 9, 2, 3);  // the local player picks camp 3
    b.Op(102, 9, 2, 0);  // another player's choice is not this client's marker
    b.Op(101, 9, 2, 0);  // itself
    b.Op(101, 9, 2, 7);  // nobody
    b.Op(101, 9, 1, 2);  // a pattern that names no camp
    b.Tick();
    Lines picks;
    for (const auto& l : b.Since(start))
        if (l.rfind("68,", 0) == 0) picks.push_back(l);
    // Five operations went in and only the first gives a line: camp 3 chosen in frame 1. The
    // choice of user 102 is left out because this client plays camp 0.
    EXPECT_EQ(picks, (Lines{"68,1,3"}));
    EXPECT_TRUE(b.Logged("no such opponent to attack,camp:0"));
    EXPECT_TRUE(b.Logged("no such opponent to attack,camp:7"));

    // The chosen camp falls: the marker turns to the first opponent still standing, after its 67.
    while (!b.battle->Ended() && b.frame < 6000) b.Tick();
    long fallOf3 = -1;
    for (std::size_t i = 0; i < b.lines.size(); ++i)
        if (b.lines[i].rfind("67,", 0) == 0 && Fields(b.lines[i])[2] == 3) fallOf3 = static_cast<long>(i);
    ASSERT_GE(fallOf3, 0);
    // The new target must come on the very next line and in the same frame, and it may be neither
    // the fallen camp nor the player's own.
    const std::vector<int> next = Fields(b.lines[static_cast<std::size_t>(fallOf3 + 1)]);
    EXPECT_EQ(next[0], 68) << b.lines[static_cast<std::size_t>(fallOf3 + 1)];
    EXPECT_EQ(next[1], Fields(b.lines[static_cast<std::size_t>(fallOf3)])[1]);
    EXPECT_NE(next[2], 3);
    EXPECT_NE(next[2], 0);
}

TEST(BattleRulesTest, ARosterInSeveralFramesAddsUpUntilTheWorldIsBuilt) {
    using namespace HalvexRules;
    // Fifty players do not fit one frame: each part adds its players, and the melee plays to its end.
    const auto parts = EncodeHeroFrames(DefaultRoster(5, 50));
    ASSERT_GT(parts.size(), 1u);
    std::size_t players = 0;
    for (const auto& part : parts) {
        // The limit applies to the body; the head adds four bytes to it.
        EXPECT_LE(part.size(), 4 + kMaxFrameBody);
        std::uint16_t id;
        const std::uint8_t* body;
        std::size_t len;
        HeroMsg msg;
        ASSERT_TRUE(SplitFrame(part.data(), part.size(), id, body, len));
        ASSERT_TRUE(DecodeHero(body, len, msg));
        // DefaultRoster numbers its camps from 0 without gaps, so the first camp of a part equals
        // the number of players in the parts before it.
        EXPECT_EQ(msg.infos.front().camp, players) << "players stay in order";
        players += msg.infos.size();
    }
    EXPECT_EQ(players, 50u);
    RulesBattle melee(1000);
    melee.Open(DefaultRoster(5, 50));
    std::set<std::int32_t> lives;
    // Field 1 is 0 in the lines written when the world is built, so this collects the camps that
    // got their starting lives; the set would hide a repeated camp, but a missing one lowers the
    // count.
    for (const auto& l : melee.lines)
        if (l.rfind("62,0,", 0) == 0) lives.insert(Fields(l)[2]);
    EXPECT_EQ(lives.size(), 50u);
    HalvexRules::Tables tables;
    ASSERT_TRUE(HalvexRules::LoadTables(
        1000, [](const char* n) { return Testing::BuiltGameData().Get(n); }, [](const std::string&) {}, tables));
    // 12000 frames of 100 ms are the twenty minutes of the message below.
    const auto played = HalvexTools::PlayAuto(
        tables, 1000, 5, std::vector<HalvexTools::Strength>(50, HalvexTools::Strength::Merge), 12000);
    EXPECT_GE(played.winner, 0) << "a melee of fifty ends within twenty minutes";

    // A part naming a camp or user already given, or too many players in all, is dropped whole.
    LoginRateMsg all;
    // This message, with action 1, is what builds the world. The roster parts must arrive before
    // it, and those that come later are refused.
    all.action = 1;
    // Despite its name it makes a roster part of one player, with the camp and user the case
    // needs.
    auto two = [](std::uint32_t camp, std::uint32_t user) {
        HeroMsg r = DefaultRoster(5, 1);
        r.infos[0].camp = camp;
        r.infos[0].userId = user;
        return EncodeHero(r);
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> second;
        const char* log;
    };
    // The first part holds one player. In the third case two more make three for two camps, and
    // the part is dropped although one of its players alone would have fitted.
    const Case bad[] = {
        {"camp again", two(0, 102), "duplicate camp,camp:0"},
        {"user again", two(1, 101), "duplicate user,user:101"},
        {"a third player", EncodeHero(DefaultRoster(5, 2)), "more players than camps,count:3"},
    };
    for (const Case& c : bad) {
        RulesBattle b(kPvp);
        b.Send(two(0, 101));
        b.Send(c.second);
        b.Send(EncodeLoginRate(all));
        EXPECT_TRUE(b.Logged(c.log)) << c.what;
        // Only camp 0 gets opening lines, so nothing of the refused second part has entered the
        // world.
        EXPECT_EQ(Lines(b.lines.begin(), b.lines.end()), (Lines{"62,0,0,20", "61,0,0,100"})) << c.what;
    }

    // The token answer empties the roster: a login again starts a new one; after the world, nothing changes it.
    RulesBattle again(kPvp);
    again.Send(two(0, 101));
    again.Send(EncodeUserToken(kUserTokenOk));
    again.Send(two(1, 102));
    again.Send(EncodeLoginRate(all));
    again.Send(two(0, 101));
    EXPECT_TRUE(again.Logged("the battle world exists already"));
    // The token answer has removed camp 0's player, so the world opens with camp 1 alone, and the
    // part sent after it adds no line.
    EXPECT_EQ(again.lines, (Lines{"62,0,1,20", "61,0,1,100"}));
}

TEST(BattleRulesTest, TheServerOrASurrenderEndsTheBattle) {
    {
        RulesBattle b(kPvp);
        b.Open(DefaultRoster(5));
        b.Tick();
        b.Send(HalvexRules::EncodeEnd({1001, 1}));
        EXPECT_EQ(b.lines.back(), "66,1,1");
    }
    {
        RulesBattle b(kPvp);
        b.Open(DefaultRoster(5));
        b.Tick();
        // User 102 plays camp 1, so the surrender makes camp 0 the winner. In the block above the
        // server names the winner itself.
        b.Send(HalvexRules::EncodeAction({HalvexRules::kActionRetreat, 1001, 102, 0, 0}));
        EXPECT_EQ(b.lines.back(), "66,1,0");
        EXPECT_EQ(b.battle->Winner(), 0);
    }
}

// A battle of two automatic players; every operation and the lines of each frame recorded.
struct Recorded {
    Lines lines;
    std::vector<HalvexTools::TimedOp> ops;
    std::size_t opening = 0;  // lines before the first tick
};

// Plays both camps automatically and keeps what a server would need to replay the battle. It stops
// at the given frame or at the end of the battle, whichever comes first.
Recorded PlayRecorded(int frames, std::uint32_t seed) {
    RulesBattle b(kPvp);
    HalvexTools::AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 12, 3);
    Recorded r;
    b.Open(DefaultRoster(seed));
    r.opening = b.lines.size();
    while (b.frame < frames && !b.battle->Ended()) {
        const std::size_t seen = b.lines.size();
        std::vector<HalvexTools::TimedOp> ops;
        p1.Plan(b.frame + 1, ops);
        p2.Plan(b.frame + 1, ops);
        for (auto op : ops) {
            b.Op(op.user, op.action, op.data1, op.data2);
            // The operation is recorded with the frame it was really sent for, because the replay
            // tests sort and send by this number.
            op.frame = b.frame + 1;
            r.ops.push_back(op);
        }
        b.Tick();
        for (std::size_t i = seen; i < b.lines.size(); ++i) {
            p1.Observe(b.lines[i]);
            p2.Observe(b.lines[i]);
        }
    }
    r.lines = b.lines;
    return r;
}

// Turns recorded operations into messages as the server would hold them. An operation that runs in
// frame N carries N - 1 plus the server's offset, the last frame finished when it was given; one
// for frame 1 therefore carries the bare offset.
std::vector<HalvexRules::OptMsg> Stamped(const std::vector<HalvexTools::TimedOp>& ops) {
    std::vector<HalvexRules::OptMsg> out;
    for (const auto& op : ops) {
        HalvexRules::OptMsg m;
        m.action = op.action;
        m.frameNum = static_cast<std::uint32_t>(op.frame - 1) + HalvexTools::kServerFrameOffset;
        m.idUser = op.user;
        m.data1 = op.data1;
        m.data2 = op.data2;
        out.push_back(m);
    }
    return out;
}

// Several 1011 frames, each well below the body limit.
void SendOptLists(RulesBattle& b, const std::vector<HalvexTools::TimedOp>& ops) {
    const auto stamped = Stamped(ops);
    // Sends twenty at a time; std::min shortens the last group, so 45 operations go out as 20, 20
    // and 5. An empty list sends nothing.
    for (std::size_t i = 0; i < stamped.size(); i += 20)
        b.Send(HalvexRules::EncodeOptList({stamped.begin() + static_cast<long>(i),
                                           stamped.begin() + static_cast<long>(std::min(stamped.size(), i + 20))}));
}

void SendReplay(RulesBattle& b, const std::vector<HalvexTools::TimedOp>& ops, int now) {
    using namespace HalvexRules;
    // The order matters: the start message gives the first and last frame to run, the lists fill
    // in the operations, and only the closing message sets the catch-up going.
    b.Send(EncodeAction({kActionSendBattleDataStart, 0, 1 + HalvexTools::kServerFrameOffset,
                         static_cast<std::uint32_t>(now) + HalvexTools::kServerFrameOffset, 0}));
    SendOptLists(b, ops);
    b.Send(EncodeAction({kActionSendBattleDataOver, 0, 0, 0, 0}));
}

TEST(BattleRulesTest, ARestartedLibraryCatchesUpToTheSameLines) {
    const Recorded live = PlayRecorded(600, 77);
    ASSERT_FALSE(live.ops.empty());
    RulesBattle b(kPvp);
    HalvexRules::HeroMsg roster = DefaultRoster(77);
    b.Send(HalvexRules::EncodeHero(roster));
    HalvexRules::LoginRateMsg all;
    all.action = 1;
    b.Send(HalvexRules::EncodeLoginRate(all));
    b.battle->BattleStart(true);
    b.battle->SendCmd("9,0", 3);
    ASSERT_EQ(b.sender.frames.size(), 1u);
    // The message id sits in bytes 2 and 3 of a frame, low byte first.
    EXPECT_EQ(b.sender.frames[0][2] | (b.sender.frames[0][3] << 8), 1010);
    const std::size_t before = b.lines.size();
    SendReplay(b, live.ops, 600);
    const Lines caught = b.Since(before);
    ASSERT_GE(caught.size(), 2u);
    EXPECT_EQ(caught.front(), "64,0,1");
    EXPECT_EQ(caught.back(), "64,600,2");
    // The new battle wrote its own opening lines before the replay, so those of the live battle
    // are left out of the comparison.
    const Lines expected(live.lines.begin() + static_cast<long>(live.opening), live.lines.end());
    EXPECT_EQ(Lines(caught.begin() + 1, caught.end() - 1), expected);
}

TEST(BattleRulesTest, TicksAndOperationsDuringTheReplayAreNotLost) {
    const Recorded live = PlayRecorded(600, 77);
    RulesBattle b(kPvp);
    b.Send(HalvexRules::EncodeHero(DefaultRoster(77)));
    HalvexRules::LoginRateMsg all;
    all.action = 1;
    b.Send(HalvexRules::EncodeLoginRate(all));
    b.battle->BattleStart(true);
    const std::size_t before = b.lines.size();
    // The server's replay covers frames up to 450; the battle goes on live while it is sent.
    std::vector<HalvexTools::TimedOp> replayed, later;
    // Splits the record at the end of the server's replay: frames up to 450 come in the lists, the
    // rest arrive one by one as in a live battle.
    for (const auto& op : live.ops) (op.frame <= 450 ? replayed : later).push_back(op);
    ASSERT_FALSE(later.empty());
    using namespace HalvexRules;
    b.Send(EncodeAction({kActionSendBattleDataStart, 0, 1 + HalvexTools::kServerFrameOffset,
                         450 + HalvexTools::kServerFrameOffset, 0}));
    SendOptLists(b, replayed);
    std::size_t next = 0;
    // Each operation goes out ahead of the tick of its frame, since it has to run in that frame.
    // All of them must be held back until the replay is complete.
    for (int f = 451; f <= 600; ++f) {
        while (next < later.size() && later[next].frame == f) b.Send(HalvexTools::OptFrame(later[next++]));
        b.Send(EncodeFrameNum(static_cast<std::uint32_t>(f) + HalvexTools::kServerFrameOffset));
    }
    EXPECT_EQ(b.lines.size(), before) << "nothing runs before the replay is complete";
    b.Send(EncodeAction({kActionSendBattleDataOver, 0, 0, 0, 0}));
    const Lines caught = b.Since(before);
    ASSERT_GE(caught.size(), 2u);
    EXPECT_EQ(caught.back(), "64,600,2");
    // Replayed and held frames together must give the lines of the battle that was never
    // interrupted, with none missing, doubled or out of order.
    EXPECT_EQ(Lines(caught.begin() + 1, caught.end() - 1),
              Lines(live.lines.begin() + static_cast<long>(live.opening), live.lines.end()));
}

TEST(BattleRulesTest, ALibraryThatLostItsLinkRunsOnlyTheMissedFrames) {
    const Recorded live = PlayRecorded(500, 31);
    RulesBattle b(kPvp);
    HalvexTools::AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 12, 3);
    b.Open(DefaultRoster(31));
    std::size_t next = 0;
    while (b.frame < 300) {  // the same operations as the live battle, up to the break
        // Operations for the next frame go out before its tick. The list is in frame order, so one
        // index moving forward is enough.
        while (next < live.ops.size() && live.ops[next].frame == b.frame + 1) {
            const auto& op = live.ops[next++];
            b.Op(op.user, op.action, op.data1, op.data2);
        }
        b.Tick();
    }
    b.battle->OnDisconnect();
    const std::size_t before = b.lines.size();
    // Live ticks after the rejoin and before its replay are kept, not run as the missed frames.
    for (int f = 480; f <= 500; ++f)
        b.Send(HalvexRules::EncodeFrameNum(static_cast<std::uint32_t>(f) + HalvexTools::kServerFrameOffset));
    EXPECT_EQ(b.lines.size(), before);
    // The replay covers the battle from frame 1, although this library has already run 300 frames;
    // it must run only 301 to 500.
    SendReplay(b, live.ops, 500);
    const Lines caught = b.Since(before);
    EXPECT_EQ(caught.front(), "64,300,1");
    EXPECT_EQ(caught.back(), "64,500,2");
    const Lines all(live.lines.begin() + static_cast<long>(live.opening), live.lines.end());
    const long from = Find(all, "63,301,0");
    ASSERT_GE(from, 0);
    EXPECT_EQ(Lines(caught.begin() + 1, caught.end() - 1), Lines(all.begin() + from, all.end()));
    EXPECT_EQ(Lines(b.lines.begin() + static_cast<long>(live.opening), b.lines.begin() + static_cast<long>(before)),
              Lines(all.begin(), all.begin() + from));
}

TEST(BattleRulesTest, ATickOutOfStepWaitsForTheBattleSoFar) {
    RulesBattle b(kPvp);
    b.Open(DefaultRoster(7));
    for (int f = 0; f < 5; ++f) b.Tick();
    const std::size_t before = b.lines.size();
    // Setting the counter back by one makes the next Tick send frame 5 a second time; setting it
    // to 8 below makes it send frame 9 while 6, 7 and 8 have not run.
    b.frame = 4;
    b.Tick();  // frame 5 again: run already
    b.frame = 8;
    b.Tick();  // frame 9 after 5: three frames missing
    EXPECT_EQ(b.lines.size(), before) << "no frame runs out of its place";
    EXPECT_EQ(b.battle->Frame(), 5);
    EXPECT_TRUE(b.Logged("its frame has run"));
    EXPECT_TRUE(b.Logged("ticks missed"));
    // Waiting alone would never fill the gap, so the library must also have asked the server for
    // the battle so far; the last frame it sent is unpacked to see this.
    ASSERT_FALSE(b.sender.frames.empty());
    HalvexRules::ActionMsg query;
    const auto& sent = b.sender.frames.back();
    std::uint16_t id = 0;
    const std::uint8_t* body = nullptr;
    std::size_t len = 0;
    ASSERT_TRUE(HalvexRules::SplitFrame(sent.data(), sent.size(), id, body, len));
    ASSERT_EQ(id, HalvexRules::kMsgAction);
    ASSERT_TRUE(HalvexRules::DecodeAction(body, len, query));
    EXPECT_EQ(query.action, HalvexRules::kActionQueryBattleData);
}

TEST(BattleRulesTest, BadFramesAndOperationsAreLoggedAndChangeNothing) {
    using namespace HalvexRules;
    // Starts from a valid roster and changes one thing, so a refusal can only come from that
    // change.
    auto edited = [](auto edit) {
        auto r = DefaultRoster(5);
        edit(r);
        return r;
    };
    auto roster = [&](auto edit) { return EncodeHero(edited(edit)); };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
        const char* log;
    };
    // The head still states the full length, so losing one byte is enough to make the frame wrong.
    std::vector<std::uint8_t> truncated = EncodeFrameNum(1001);
    truncated.pop_back();
    const Case beforeRoster[] = {
        {"tick before the roster", EncodeFrameNum(1001), "no roster"},
        {"truncated frame", truncated, "head does not match"},
        {"garbage body", {0x06, 0x00, 0xED, 0x03, 0xFF, 0xFF}, "malformed body"},
        {"message of the lobby", {0x04, 0x00, 0xD0, 0x07}, "not for the battle rules"},
        {"no players", roster([](HeroMsg& r) { r.infos.clear(); }), "no players"},
        {"more players than camps", roster([](HeroMsg& r) { r.infos.push_back(r.infos[0]); }), "more players"},
        {"camp out of range", roster([](HeroMsg& r) { r.infos[1].camp = 2; }), "camp out of range"},
        {"duplicate user", roster([](HeroMsg& r) { r.infos[1].userId = 101; }), "duplicate user"},
        {"duplicate camp", roster([](HeroMsg& r) { r.infos[1].camp = 0; }), "duplicate camp"},
    };
    for (const Case& c : beforeRoster) {
        RulesBattle b(kPvp);
        b.Send(c.frame);
        // The login message would build a world if any player had been accepted. That no line
        // follows shows that the bad frame left no usable roster behind.
        LoginRateMsg all;
        all.action = 1;
        b.Send(EncodeLoginRate(all));
        EXPECT_TRUE(b.lines.empty()) << c.what;
        EXPECT_TRUE(b.Logged(c.log)) << c.what;
    }

    // An unknown hero leaves the rest of the deck.
    RulesBattle b(kGuide1);
    // The unknown hero is skipped with a log entry and the battle still opens, so one bad entry
    // does not cost the player the whole deck.
    b.Open(edited([](HeroMsg& r) { r.infos[0].heroTypeId = {9999, 1001}; }));
    EXPECT_TRUE(b.Logged("unknown hero skipped,hero:9999"));
    const std::size_t start = b.lines.size();
    b.Op(555, 1);            // not in the battle
    b.Op(101, 2, 99, 3);     // off the board
    b.Op(101, 2, 3, 4);      // no heroes there
    b.Op(101, 1, 1001, 40);  // tutorial buy on a cell off the board
    b.Op(101, 4, 0, 0);
    b.Op(101, 9);
    b.Tick();
    EXPECT_EQ(b.Since(start), (Lines{"63,1,0"}));
    for (const char* part : {"user not in the battle,user:555", "cell off the board", "no hero to merge",
                             "cell not free,cell:40", "unknown action"})
        EXPECT_TRUE(b.Logged(part)) << part;
}

TEST(BattleRulesTest, BadTablesOrTerrainRefuseTheBattle) {
    struct Case {
        const char* what;
        const char* name;
        const char* text;  // null: the file is missing
        const char* log;
    };
    // Each row breaks one file. The coordinate 2000000000 fits an int32 and is refused by the
    // check of the terrain, while 2147483648 is one past the int32 range and is already refused
    // when the number is read, with another message.
    const Case cases[] = {
        {"missing table", "hero.json", nullptr, "config file missing:hero.json"},
        {"malformed table", "skill.json", "[{\"Id\":1,", "not valid JSON:skill.json"},
        {"table not an array", "monster.json", "{\"Id\":1}", "not a table:monster.json"},
        {"missing terrain", "PVPMap1.json", nullptr, "config file missing:PVPMap1.json"},
        {"terrain without a lane", "PVPMap1.json", "{\"campA\":{\"cells\":[{\"x\":0,\"y\":0}],\"points\":[]}}",
         "terrain file malformed"},
        {"terrain with a huge coordinate", "PVPMap1.json",
         "{\"campA\":{\"cells\":[{\"x\":0,\"y\":0}],\"points\":[{\"x\":0,\"y\":0},{\"x\":2000000000,\"y\":0}]}}",
         "terrain file malformed"},
        {"lane point at 2^31", "PVPMap1.json",
         "{\"campA\":{\"cells\":[{\"x\":0,\"y\":0}],\"points\":[{\"x\":0,\"y\":0},{\"x\":2147483648,\"y\":0}]}}",
         "config number out of range:PVPMap1.json,key:x"},
        {"lane of no length", "PVPMap1.json",
         "{\"campA\":{\"cells\":[{\"x\":0,\"y\":0}],\"points\":[{\"x\":5,\"y\":5},{\"x\":5,\"y\":5}]}}", "no length"},
    };
    for (const Case& c : cases) {
        // A fresh copy of the good data for each case, so one broken file does not leak into the
        // next.
        HalvexTools::GameData data = Testing::BuiltGameData();
        if (c.text)
            data.Set(c.name, c.text);
        else
            data.Remove(c.name);
        RulesBattle b(kPvp, data);
        EXPECT_FALSE(b.battle) << c.what;
        EXPECT_TRUE(b.Logged(c.log)) << c.what;
        EXPECT_TRUE(b.Logged("BattleInit refused")) << c.what;
    }
    // A battle type without its mode row, and a row without an id (skipped, logged).
    RulesBattle noMode(999);
    EXPECT_FALSE(noMode.battle);
    HalvexTools::GameData data = Testing::BuiltGameData();
    std::string heroes = data.Get("hero.json");
    // Position 1 is just behind the opening bracket of the array, so the new row becomes the
    // first. Unlike a broken file, a row without an id is only skipped and the battle opens.
    heroes.insert(1, "{\"Name\":\"nobody\"},");
    data.Set("hero.json", heroes);
    RulesBattle skipped(kPvp, data);
    EXPECT_TRUE(skipped.battle);
    EXPECT_TRUE(skipped.Logged("row without id skipped:hero.json"));
}

TEST(BattleRulesTest, TableNumbersOutsideInt32RefuseTheBattle) {
    struct Case {
        const char* name;
        const char* row;  // put before the file's rows
        const char* log;  // null: the battle opens
    };
    // The limits are tested from both sides: 2147483648 and -2147483649 are refused, while
    // 2147483647 and -2147483648 are still accepted.
    const Case cases[] = {
        {"hero.json", R"({"Id":99999,"Operation":2147483648})", "config number out of range:hero.json,key:Operation"},
        {"monster.json", R"({"Id":99999,"Speed":-2147483649})", "config number out of range:monster.json,key:Speed"},
        // Past INT64_MAX: read as signed it would wrap to -1.
        {"heroproduce.json", R"({"Id":18446744073709551615,"Spend":1})",
         "config number out of range:heroproduce.json,key:Id"},
        {"hero.json", R"({"Id":99999,"Operation":2147483647})", nullptr},
        {"monster.json", R"({"Id":99999,"Speed":-2147483648})", nullptr},
    };
    for (const Case& c : cases) {
        HalvexTools::GameData data = Testing::BuiltGameData();
        std::string table = data.Get(c.name);
        // The comma after the row keeps the file valid JSON, so only the number can be the reason
        // for a refusal.
        table.insert(1, std::string(c.row) + ",");
        data.Set(c.name, table);
        RulesBattle b(kPvp, data);
        if (c.log) {
            EXPECT_FALSE(b.battle) << c.row;
            EXPECT_TRUE(b.Logged(c.log)) << c.row;
        } else {
            EXPECT_TRUE(b.battle) << c.row;
        }
    }
}

TEST(BattleRulesTest, GlobalNumbersOutsideInt32KeepTheFallback) {
    HalvexTools::GameData data = Testing::BuiltGameData();
    // The values are texts here, and a bad one does not refuse the load as a table number does.
    // The third value is too long even for 64 bits, and "12x" starts with digits but is no number;
    // both give the caller's fallback.
    data.Set("global.json", R"([{"Id":1,"Value":"2147483648"},{"Id":2,"Value":"-2147483649"},)"
                            R"({"Id":3,"Value":"99999999999999999999"},{"Id":4,"Value":"2147483647"},)"
                            R"({"Id":5,"Value":"-12"},{"Id":6,"Value":"12x"}])");
    HalvexRules::Tables tables;
    ASSERT_TRUE(HalvexRules::LoadTables(
        kPvp, [&](const char* n) { return data.Get(n); }, [](const std::string&) {}, tables));
    EXPECT_EQ(tables.GlobalNum(1, 7), 7);
    EXPECT_EQ(tables.GlobalNum(2, 7), 7);
    EXPECT_EQ(tables.GlobalNum(3, 7), 7);
    EXPECT_EQ(tables.GlobalNum(4, 7), 2147483647);
    EXPECT_EQ(tables.GlobalNum(5, 7), -12);
    EXPECT_EQ(tables.GlobalNum(6, 7), 7);
}

TEST(BattleRulesTest, TheLaneIsMeasuredInWholeThousandths) {
    HalvexTools::GameData data = Testing::BuiltGameData();
    data.Set("PVPMap1.json",
             "{\"campA\":{\"cells\":[{\"x\":0,\"y\":0}],\"points\":[{\"x\":0,\"y\":0},{\"x\":3000,\"y\":4000},"
             "{\"x\":3000,\"y\":10000}]}}");
    HalvexRules::Tables tables;
    ASSERT_TRUE(HalvexRules::LoadTables(
        kPvp, [&](const char* n) { return data.Get(n); }, [](const std::string&) {}, tables));
    // From (0,0) to (3000,4000) is 5000 by the 3-4-5 triangle, and 6000 more straight up make
    // 11000. Each entry is the distance from the start of the lane to that point.
    EXPECT_EQ(tables.board.stepDist, (std::vector<std::int32_t>{0, 5000, 11000}));
    EXPECT_EQ(tables.board.totalDist, 11000);
    // 2500 is half of the first stretch, so the point is (1500,2000). 5001 is one step into the
    // second stretch, so y is 4000 + 1.
    EXPECT_EQ(tables.board.At(2500).x, 1500);
    EXPECT_EQ(tables.board.At(2500).y, 2000);
    EXPECT_EQ(tables.board.At(5001).y, 4001);
    EXPECT_EQ(HalvexRules::RoundSqrt(2), 1);
    EXPECT_EQ(HalvexRules::RoundSqrt(3), 2);  // 1.73 rounds up
}

TEST(BattleRulesTest, OperationsGoToTheServerAsWellFormedFrames) {
    RulesBattle b(kPvp);
    b.Open(DefaultRoster(5));
    b.Tick();
    // The second argument is the length of the text. The last two numbers travel as data1 and
    // data2, and the user is filled in by the battle.
    b.battle->SendCmd("2,0,3,7", 7);
    b.battle->SendCmd("1,0", 3);
    ASSERT_EQ(b.sender.frames.size(), 2u);
    std::uint16_t id;
    const std::uint8_t* body;
    std::size_t len;
    ASSERT_TRUE(HalvexRules::SplitFrame(b.sender.frames[0].data(), b.sender.frames[0].size(), id, body, len));
    EXPECT_EQ(id, 1007);
    HalvexRules::OptMsg opt;
    ASSERT_TRUE(HalvexRules::DecodeOpt(body, len, opt));
    EXPECT_EQ(opt.action, 2);
    EXPECT_EQ(opt.idUser, 101u);
    // One frame has run, so the stamp is the last finished frame on the server's count, the same
    // rule that Stamped follows.
    EXPECT_EQ(opt.frameNum, 1001u);
    EXPECT_EQ(opt.data1, 3u);
    EXPECT_EQ(opt.data2, 7u);
    // Nothing happens before the server sends it back.
    EXPECT_EQ(Find(b.lines, "1,"), -1);

    // Empty fields, letters, blanks, a trailing comma, too few or too many fields and unknown
    // actions are refused as a whole: the count stays at the two frames sent before.
    for (const char* bad : {"", "2,,3", "abc", "2,0,3,7,1,2", "10,0", "0,0", "2,0,3,", "2", " 1,0", "1,0x1"}) {
        b.battle->SendCmd(bad, std::char_traits<char>::length(bad));
        EXPECT_EQ(b.sender.frames.size(), 2u) << bad;
    }
    EXPECT_TRUE(b.Logged("operation line refused"));
}

}  // namespace
