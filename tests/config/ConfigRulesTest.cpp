/*
 * Checks the rules that turn config rows into battle values: scaled numbers, skill ids, drop
 * outcomes, strengthened rows, monster and boss figures, tints and offsets. The tests build
 * protobuf rows in memory, hand them straight to the Config functions and compare the results, so
 * no table has to be loaded first. Where a rule reports bad data, a LogCapture created before the
 * call collects the messages.
 */
#include "config/ConfigRules.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Host::LogType;
using Quor::SkillAtkType;
using Testing::LogCapture;

TEST(ConfigRulesTest, PerMilleScaling) {
    // The columns are value, factor and expected result. Fractions are cut toward zero on both
    // sides of it: 333 x 1500 / 1000 is 499.5 and gives 499, and -333 gives -499. A factor of 1000
    // must hand the value back even where the 32-bit product would wrap: 2147483647 x 1000 wraps
    // to -1000, which would scale to -1.
    const std::vector<std::tuple<int, int, int>> cases = {
        {333, 1000, 333},
        {333, 1500, 499},
        {2001, 500, 1000},
        {3000, 500, 1500},
        {3000, 1000, 3000},
        {-333, 1500, -499},
        {7, 0, 0},
        {1000, 1001, 1001},
        {2147483647, 1000, 2147483647},
        {100000, 100000, 1410065}};  // the 32-bit product wraps to 1410065408 before scaling
    for (auto [value, factor, expected] : cases)
        EXPECT_EQ(Config::ScalePerMille(value, factor), expected) << value << " x " << factor;
}

TEST(ConfigRulesTest, SkillIdsOfHeroesAndPuppets) {
    Config::ConfigHeroUnit hero;
    hero.set_skillnormalatk(100000), hero.set_skillpvp(200000), hero.set_skillpve(300000);
    hero.set_heroskillpvp(500000), hero.set_heroskillpve(600000);
    // A hero skill id is the slot's base plus ten times the level plus the star: 300000 + 2 * 10 +
    // 3 = 300023. SuperPVE and Addition have no hero skill and give nullopt, so callers must check
    // before using the id.
    EXPECT_EQ(Config::HeroSkillId(hero, SkillAtkType::PVE, 2, 3), 300023);
    EXPECT_EQ(Config::HeroSkillId(hero, SkillAtkType::Normal, 1, 7), 100017);
    EXPECT_EQ(Config::HeroSkillId(hero, SkillAtkType::PVP, 1, 1), 200011);
    EXPECT_EQ(Config::HeroSkillId(hero, SkillAtkType::SuperPVE, 2, 3), std::nullopt);
    EXPECT_EQ(Config::HeroSkillId(hero, SkillAtkType::Addition, 2, 3), std::nullopt);
    // Puppet ids build on the separate heroskill bases and carry no star, so level 2 gives 600000
    // + 20. A slot without a puppet skill gives 0 here, not nullopt.
    EXPECT_EQ(Config::PuppetSkillId(hero, SkillAtkType::SuperPVE, 2), 600020);
    EXPECT_EQ(Config::PuppetSkillId(hero, SkillAtkType::SuperPVP, 1), 500010);
    EXPECT_EQ(Config::PuppetSkillId(hero, SkillAtkType::Normal, 1), 0);
}

TEST(ConfigRulesTest, HeroDropOperations) {
    auto heroRow = [](int id, int operation) {
        Config::ConfigHeroUnit row;
        row.set_id(id);
        row.set_operation(operation);
        return row;
    };
    const auto a = heroRow(1, 0), b = heroRow(2, 0), starUp = heroRow(3, 2), change = heroRow(4, 3),
               copy = heroRow(5, 4), universal = heroRow(6, 1), unknown = heroRow(7, 9);
    // A side holds the hero row, its star, its cell and an optional fixed flag; two sides with the
    // same cell are a drop onto itself.
    struct Case {
        const char* what;
        Config::HeroDropSide dragged, target;
        int expected;
    };
    // The result is a code of its own, not the row's operation number: operation 2 gives 4, for
    // example. Two equal hero ids give 2 even though their operation is 0. At the top star, same
    // hero, star up and universal drops give 0, while change and copy still work.
    const std::vector<Case> cases = {
        {"same hero at 3", {&a, 3, 1}, {&a, 3, 2}, 2},
        {"same hero at 7", {&a, 7, 1}, {&a, 7, 2}, 0},
        {"star up at 7", {&starUp, 7, 1}, {&b, 7, 2}, 0},
        {"star up at 3", {&starUp, 3, 1}, {&b, 3, 2}, 4},
        {"change at 7", {&change, 7, 1}, {&b, 7, 2}, 6},
        {"copy at 7", {&copy, 7, 1}, {&b, 7, 2}, 5},
        {"universal at 6", {&universal, 6, 1}, {&b, 6, 2}, 3},
        {"universal at 7", {&universal, 7, 1}, {&b, 7, 2}, 0},
        {"none", {&a, 3, 1}, {&b, 3, 2}, 0},
        {"unknown operation", {&unknown, 3, 1}, {&b, 3, 2}, 0},
        {"stars differ", {&change, 2, 1}, {&b, 3, 2}, 0},
        {"same cell", {&a, 3, 1}, {&a, 3, 1}, 0},
        {"target fixed", {&copy, 3, 1}, {&b, 3, 2, true}, 0},
        {"dragged fixed", {&copy, 3, 1, true}, {&b, 3, 2}, 0},
        {"no target", {&copy, 3, 1}, {nullptr, 3, 2}, 0},
    };
    // The last argument is the top star, which is why the cases at 7 differ from those at 3 and 6.
    for (const auto& c : cases) EXPECT_EQ(Config::HeroDropOperation(c.dragged, c.target, 7), c.expected) << c.what;
}

TEST(ConfigRulesTest, StrengtheningChangesTheCopyOnly) {
    Config::ConfigSkillUnit shared;
    shared.set_triggerparam(1000), shared.set_targetparam1(5), shared.set_damage(20), shared.set_criticalrate(100);
    Config::ConfigIntensifyUnit row;
    // PVE and PVP amounts differ widely, so reading the wrong column shows at once: the trigger
    // value must become 1000 - 200 = 800, while the PVP amount would leave 1.
    row.set_skillpvetriggerparam(-200), row.set_skillpvetargetparam1(1), row.set_skillpvedamage(7);
    row.set_skillpvecriticalrate(50), row.set_skillpvptriggerparam(-999);
    row.set_skillpvestateparam1(3), row.set_skillpvestateparam2(4), row.set_skillpvestatetime(500);
    row.set_skillpvpstatetime(9999);

    Config::ConfigSkillUnit copy = shared;
    ASSERT_TRUE(Config::StrengthenSkill(copy, row, SkillAtkType::PVE));
    EXPECT_EQ(copy.triggerparam(), 800);
    EXPECT_EQ(copy.targetparam1(), 6);
    EXPECT_EQ(copy.damage(), 27);
    EXPECT_EQ(copy.criticalrate(), 150);
    EXPECT_EQ(shared.triggerparam(), 1000);
    Config::ConfigSkillUnit other = shared;
    // A slot without strengthening columns returns false and must leave the row alone. Comparing
    // the serialized bytes covers the whole row, not just the fields checked above.
    EXPECT_FALSE(Config::StrengthenSkill(other, row, SkillAtkType::SuperPVE));
    EXPECT_EQ(other.SerializeAsString(), shared.SerializeAsString());

    Config::ConfigStateUnit state;
    state.set_stateparam1(10), state.set_stateparam2(20), state.set_statetime(1000);
    ASSERT_TRUE(Config::StrengthenState(state, row, SkillAtkType::PVE));
    EXPECT_EQ(state.stateparam1(), 13);
    EXPECT_EQ(state.stateparam2(), 24);
    EXPECT_EQ(state.statetime(), 1500);  // the PVE amounts, not the PVP ones
}

TEST(ConfigRulesTest, PveStrengthRaisesTheRunningValuePerMonster) {
    Config::ConfigModeBaseUnit mode;
    mode.set_monsterhpdefault(1000);
    Config::ConfigPveMonsterHpSpUnit wave;
    wave.set_hp(50), wave.set_sp(4);
    // A running value of 0 starts from the mode's default HP, then the wave's amount is added:
    // 1000 + 50 = 1050.
    auto first = Config::PveMonsterStrength(0, &mode, &wave, 1000, 0, 1000, 1000);
    EXPECT_EQ(first.hp, 1050);
    EXPECT_EQ(first.sp, 4);
    // Feeding the returned running value back in makes the next monster build on the last one,
    // 1050 + 50, so the caller has to carry it from spawn to spawn.
    auto second = Config::PveMonsterStrength(first.running, &mode, &wave, 1000, 0, 1000, 1000);
    EXPECT_EQ(second.hp, 1100);
    // The fourth argument scales the raised HP per mille: 1050 * 800 / 1000 = 840.
    EXPECT_EQ(Config::PveMonsterStrength(0, &mode, &wave, 800, 0, 1000, 1000).hp, 840);
    const auto noWave = Config::PveMonsterStrength(0, &mode, nullptr, 1000, 0, 1000, 1000);
    EXPECT_EQ(noWave.hp, 1000);
    EXPECT_EQ(noWave.sp, 0);
    // A summoned monster: extra HP and ratios.
    EXPECT_EQ(Config::PveMonsterStrength(0, &mode, &wave, 1000, 50, 1500, 500).hp, 1650);
    // Extra HP is added before the HP ratio, (1050 + 50) * 1500 / 1000 = 1650, while SP has its
    // own ratio, 4 * 500 / 1000 = 2.
    EXPECT_EQ(Config::PveMonsterStrength(0, &mode, &wave, 1000, 50, 1500, 500).sp, 2);
    EXPECT_EQ(Config::PveMonsterStrength(0, nullptr, &wave, 1000, 0, 1000, 1000).hp, 50);  // no mode row
}

TEST(ConfigRulesTest, PvpStrengthFromTheWaveRow) {
    Config::ConfigPvpMonsterHpSpUnit row;
    row.set_hp(333), row.set_sp(6);
    EXPECT_EQ(Config::PvpMonsterStrength(&row, 1000, 0, 1000, 1000).hp, 333);
    EXPECT_EQ(Config::PvpMonsterStrength(&row, 1500, 0, 1000, 1000).hp, 499);
    EXPECT_EQ(Config::PvpMonsterStrength(&row, 1000, 1000, 1000, 1000).hp, 1333);
    EXPECT_EQ(Config::PvpMonsterStrength(&row, 1000, 0, 1000, 1500).sp, 9);
    // Without a row the base HP is 0 and the extra HP still counts. It stays 77 because the 1500
    // factor applies before the extra is added; scaling afterwards would give 115.
    const auto none = Config::PvpMonsterStrength(nullptr, 1500, 77, 1000, 1000);
    EXPECT_EQ(none.hp, 77);
    EXPECT_EQ(none.sp, 0);
}

TEST(ConfigRulesTest, BossCandidatesAndFrame) {
    Config::ConfigPvpBossUnit row;
    row.set_id(104);
    row.set_boss2(3001), row.set_boss5(3002), row.set_boss10(3001);
    // Candidates keep column order and duplicates, and unset columns are skipped, so 3001 appears
    // twice.
    EXPECT_EQ(Config::BossCandidates(row), (std::vector<int>{3001, 3002, 3001}));
    row.set_interval(15050);
    // The interval is divided by 100 and the remainder dropped: 15050 gives 150 frames, added to
    // the starting frame 40.
    EXPECT_EQ(Config::BossFrame(40, row), 190);
    row.set_interval(0);
    EXPECT_EQ(Config::BossFrame(40, row), 40);

    LogCapture log;
    Config::ConfigPvpBossUnit empty;
    empty.set_id(7);
    EXPECT_TRUE(Config::BossCandidates(empty).empty());
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"PvpBoss has no boss,waveId:7"});
}

TEST(ConfigRulesTest, TintTakesEveryGivenChannel) {
    struct Case {
        std::vector<int> discolor;
        std::array<std::uint8_t, 4> tint;
    };
    // Missing channels stay 0 and values after the fourth are ignored. Each value is cut to its
    // low byte, so 263 becomes 7 and -1 becomes 255.
    const std::vector<Case> cases = {
        {{}, {0, 0, 0, 0}},
        {{255}, {255, 0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30, 0}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}},
        {{10, 20, 30, 40, 50}, {10, 20, 30, 40}},
        {{256 + 7, -1}, {7, 255, 0, 0}},
    };
    for (const auto& c : cases) {
        Config::ConfigStateUnit state;
        for (int v : c.discolor) state.add_discolor(v);
        // The list sizes all differ, so the printed size is enough to identify the failing case.
        EXPECT_EQ(Config::StateTint(state), c.tint) << c.discolor.size();
    }
}

TEST(ConfigRulesTest, ShortListsGiveLoggedDefaults) {
    Config::ConfigTrajectoryOffsetUnit offsets;
    offsets.set_skin("hero_archer");
    offsets.add_offset1(0.5f), offsets.add_offset1(1.0f);
    offsets.add_offset3(0.25f);
    LogCapture log;
    EXPECT_EQ(Config::TrajectoryStartOffset(offsets, 0), (std::array<float, 2>{0.5f, 1.0f}));
    EXPECT_EQ(log.Count(LogType::Error), 0);
    // Facing counts from 0 but the columns from 1, so facing 2 reads Offset3. Its single value is
    // kept and the missing one becomes 0.
    EXPECT_EQ(Config::TrajectoryStartOffset(offsets, 2), (std::array<float, 2>{0.25f, 0.0f}));
    EXPECT_EQ(Config::TrajectoryStartOffset(offsets, 7), (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(Config::TrajectoryStartOffset(offsets, 8), (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(Config::TrajectoryStartOffset(offsets, -1), (std::array<float, 2>{0.0f, 0.0f}));
    // One error for each of the four calls since the last count: a half-filled list, an empty one
    // and two facings out of range.
    EXPECT_EQ(log.Count(LogType::Error), 4);
    EXPECT_TRUE(log.Has(LogType::Error, "TrajectoryOffset Offset3 needs two values,skin:hero_archer"));

    Config::ConfigFxPropertyUnit fx;
    fx.set_path("fx/arrow");
    // A missing shadow scale falls back to 1, the neutral factor, where a missing offset falls
    // back to 0.
    EXPECT_EQ(Config::ShadowScale(fx), (std::array<float, 2>{1.0f, 1.0f}));
    fx.add_shadowscale(0.5f);
    EXPECT_EQ(Config::ShadowScale(fx), (std::array<float, 2>{0.5f, 1.0f}));
    fx.add_shadowscale(0.25f);
    EXPECT_EQ(Config::ShadowScale(fx), (std::array<float, 2>{0.5f, 0.25f}));
    EXPECT_TRUE(log.Has(LogType::Error, "FxProperty Shadowscale needs two values,path:fx/arrow"));
}

}  // namespace
