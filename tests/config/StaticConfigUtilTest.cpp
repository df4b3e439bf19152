/*
 * Pins down how configuration values are looked up: by id, by a scan over columns, with a fallback
 * row, and through a Lua function that returns a guide table. The table tests build protobuf
 * messages, write them to a packaged folder of their own and then query them, so a table has to be
 * written before the lookup that reads it. The parameter test works on messages in memory, and the
 * guide tests on a small table in the Lua state. Data that is not found gives null, zero or an
 * empty result, and some lookups also log an error, which the tests check by its exact text.
 */
#include "config/StaticConfigUtil.h"

#include "app/LuaManager.h"
#include "common/LogCapture.h"
#include "config/ConfigBase.pb.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHeroProduce.pb.h"
#include "config/ConfigIntensify.pb.h"
#include "config/ConfigPveMonsterHpSp.pb.h"
#include "config/ConfigPvpMonsterHpSp.pb.h"
#include "config/ConfigTrajectoryOffset.pb.h"
#include "config/TableFixture.h"
#include "lua/LuaValue.h"

#include <gtest/gtest.h>

namespace {

using Host::LogType;
using Testing::AddRow;
using Testing::LogCapture;

class StaticConfigUtilTest : public Testing::TableFixture {};

TEST_F(StaticConfigUtilTest, GlobalsAsTextAndAsNumbers) {
    Config::ConfigGlobal globals;
    // White space around the number, one sign and leading zeros are accepted; other text and
    // values outside 32 bits give 0. A result of 0 therefore does not tell a stored zero from
    // unreadable text. The lowest int is written as a subtraction because 2147483648 does not fit
    // an int literal.
    const std::vector<std::pair<const char*, int>> numbers = {
        {"12", 12},
        {"  12  ", 12},
        {"\t-5\n", -5},
        {"+7", 7},
        {"12.0", 0},
        {"1,000", 0},
        {"", 0},
        {"   ", 0},
        {"fx_common/appear", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"--1", 0},
        {"+-1", 0},
        {"1 2", 0},
        {"0x10", 0},
        {"007", 7},
    };
    // Ids are the index plus one, so "12" is row 1 and "007" is row 18.
    for (size_t i = 0; i < numbers.size(); ++i) AddRow(globals, static_cast<int>(i) + 1)->set_value(numbers[i].first);
    WritePackaged(globals);
    Config::ConfigBase texts;
    AddRow(texts, 10000100)->set_value("Downloading ({0})");
    WritePackaged(texts);

    for (size_t i = 0; i < numbers.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        EXPECT_EQ(StaticConfigUtil::GetGlobalNum(id), numbers[i].second) << '"' << numbers[i].first << '"';
        ASSERT_NE(StaticConfigUtil::GetGlobal(id), nullptr);
        // The text comes back untouched, white space included. An empty value still counts as a
        // found row and is not null.
        EXPECT_EQ(*StaticConfigUtil::GetGlobal(id), numbers[i].first);
    }
    // For an absent id the text lookup answers null, while the number lookup answers 0, just as
    // for unreadable text.
    EXPECT_EQ(StaticConfigUtil::GetGlobal(999), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetGlobalNum(999), 0);
    ASSERT_NE(StaticConfigUtil::GetClientConfig(10000100), nullptr);
    EXPECT_EQ(*StaticConfigUtil::GetClientConfig(10000100), "Downloading ({0})");
    EXPECT_EQ(StaticConfigUtil::GetClientConfig(10000101), nullptr);
}

TEST_F(StaticConfigUtilTest, CostEnergyFallsBackToTheRowOfTheRowCount) {
    Config::ConfigHeroProduce produce;
    for (int i = 1; i <= 5; ++i) AddRow(produce, i)->set_spend(10 * i);
    WritePackaged(produce);
    // The spend names the row that answered. Counts 1, 3 and 5 find their own rows; 6, 9, 0 and -1
    // have none and get row 5, whose id equals the number of rows, so 50.
    const std::vector<std::pair<int, int>> cases = {{1, 10}, {3, 30}, {5, 50}, {6, 50}, {9, 50}, {0, 50}, {-1, 50}};
    for (auto [count, spend] : cases) EXPECT_EQ(StaticConfigUtil::GetCostEnergy(count), spend) << count;
}

TEST_F(StaticConfigUtilTest, CostEnergyWithoutAnyRowIsZeroAndLogged) {
    LogCapture log;
    Config::ConfigHeroProduce produce;
    AddRow(produce, 4)->set_spend(40);  // ids not 1..N: neither row 2 nor row Count (1) exists
    WritePackaged(produce);
    // Id 4 is found directly although the table has one row: the row count matters only once the
    // direct lookup has failed.
    EXPECT_EQ(StaticConfigUtil::GetCostEnergy(4), 40);
    EXPECT_EQ(StaticConfigUtil::GetCostEnergy(2), 0);
    EXPECT_TRUE(log.Has(LogType::Error, "GetCostEnergy is null,count:2"));
}

TEST_F(StaticConfigUtilTest, PvpStrengthByWaveAndTime) {
    // Wave 1 at 0, 60000, 120000; wave 2 at 0; a wave-0 row stands among wave 1's rows.
    Config::ConfigPvpMonsterHpSp table;
    int id = 1;
    for (auto [wave, time] : std::vector<std::pair<int, int>>{{1, 0}, {0, 5}, {1, 60000}, {1, 120000}, {2, 0}}) {
        auto* row = AddRow(table, id++);
        row->set_wave(wave);
        row->set_time(time);
        // The hp identifies the row: wave 1 at 60000 gives 1000 + 60 = 1060. For the wave-0 row,
        // integer division turns 5 / 1000 into 0, so its hp is 0.
        row->set_hp(wave * 1000 + time / 1000);
    }
    WritePackaged(table);
    LogCapture log;
    // The answer is the wave's first row whose time is not below the given time: 30000 and 60000
    // both give the row at 60000, and 60001 the one at 120000. Past the last row that last row
    // stays in force, so 500000 still gives 1120. The wave-0 row in between must not end the scan
    // of wave 1.
    const std::vector<std::tuple<int, int, int>> cases = {
        {1, 30000, 1060},  {1, 0, 1000},      {1, -5, 1000}, {1, 60000, 1060}, {1, 60001, 1120},
        {1, 120000, 1120}, {1, 500000, 1120}, {2, 0, 2000},  {2, 9, 2000},     {0, 9, 0}};
    for (auto [wave, time, hp] : cases) {
        const auto* row = StaticConfigUtil::FindPvpMonsterHpSpUnit(wave, time);
        ASSERT_NE(row, nullptr) << wave << " " << time;
        EXPECT_EQ(row->hp(), hp) << wave << " " << time;
    }
    // A time beyond the last row is a normal case and logs nothing; only a wave without rows is an
    // error.
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_EQ(StaticConfigUtil::FindPvpMonsterHpSpUnit(3, 100), nullptr);
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"FindPvpMonsterHpSpUnit is null,waveId:3,time:100"});
}

TEST_F(StaticConfigUtilTest, PvpStrengthWhenTheWaveEndsTheFile) {
    // No row of another wave follows here, so the scan runs off the end of the table and must
    // still remember the last row: time 120000 gives the row at 90000.
    Config::ConfigPvpMonsterHpSp table;
    int id = 1;
    for (int time : {30000, 60000, 90000}) {
        auto* row = AddRow(table, id++);
        row->set_wave(3);
        row->set_time(time);
    }
    WritePackaged(table);
    for (auto [time, expected] :
         std::vector<std::pair<int, int>>{{0, 30000}, {30000, 30000}, {30001, 60000}, {120000, 90000}})
        EXPECT_EQ(StaticConfigUtil::FindPvpMonsterHpSpUnit(3, time)->time(), expected) << time;
}

TEST_F(StaticConfigUtilTest, ScansTakeTheFirstMatchInFileOrder) {
    Config::ConfigIntensify intensify;
    // The damage value marks the row, so a check on it shows which of several matching rows was
    // taken.
    auto add = [&](int key, int hero, int lv, int damage) {
        auto* row = AddRow(intensify, key);
        row->set_heroid(hero);
        row->set_lv(lv);
        row->set_skillnormalatkdamage(damage);
    };
    add(9, 1001, 2, 92);  // stands first although its id is higher
    add(1, 1001, 1, 11);
    add(2, 1001, 2, 22);
    add(3, 1002, 0, 30);
    WritePackaged(intensify);
    Config::ConfigPveMonsterHpSp pve;
    // Wave 201 stands twice, with hp 5 and then 99; the lookup must stop at the first.
    for (auto [key, wave, hp] : std::vector<std::tuple<int, int, int>>{{1, 201, 5}, {2, 202, 8}, {3, 201, 99}}) {
        auto* row = AddRow(pve, key);
        row->set_wave(wave);
        row->set_hp(hp);
    }
    WritePackaged(pve);
    Config::ConfigFxProperty fx;
    // Paths are compared with case. "fx/arrow" passes over row 1 and takes row 2 before its
    // duplicate in row 3, and "FX/ARROW" matches none of them.
    AddRow(fx, 1)->set_path("fx/Arrow");
    AddRow(fx, 2)->set_path("fx/arrow");
    AddRow(fx, 3)->set_path("fx/arrow");
    WritePackaged(fx);
    Config::ConfigTrajectoryOffset offsets;
    // Id 5 is added before id 4, so getting 5 shows that the position in the file decides and not
    // the lower id.
    AddRow(offsets, 5)->set_skin("hero_archer");
    AddRow(offsets, 4)->set_skin("hero_archer");
    WritePackaged(offsets);

    EXPECT_EQ(StaticConfigUtil::FindIntensifyUnit(1001, 2)->skillnormalatkdamage(), 92);
    EXPECT_EQ(StaticConfigUtil::FindIntensifyUnit(1001, 1)->skillnormalatkdamage(), 11);
    EXPECT_EQ(StaticConfigUtil::FindIntensifyUnit(1002, 0)->skillnormalatkdamage(), 30);
    LogCapture log;
    EXPECT_EQ(StaticConfigUtil::FindIntensifyUnit(1001, 3), nullptr);
    EXPECT_EQ(StaticConfigUtil::FindPvEMonsterHpSpUnit(201)->hp(), 5);
    EXPECT_EQ(StaticConfigUtil::FindPvEMonsterHpSpUnit(202)->hp(), 8);
    EXPECT_EQ(StaticConfigUtil::GetFXProperty("fx/arrow")->id(), 2);
    EXPECT_EQ(StaticConfigUtil::GetFXProperty("fx/Arrow")->id(), 1);
    EXPECT_EQ(StaticConfigUtil::GetFXProperty("FX/ARROW"), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetTrajectoryOffset("hero_archer")->id(), 5);
    EXPECT_EQ(StaticConfigUtil::GetTrajectoryOffset("hero_mage"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);  // the not-found results above log nothing
    // Unlike the misses above, a wave that is not found here does log.
    EXPECT_EQ(StaticConfigUtil::FindPvEMonsterHpSpUnit(0), nullptr);
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"FindPvEMonsterHpSpUnit is null,waveId:0"});
}

TEST_F(StaticConfigUtilTest, LookupsOverMissingTablesGiveTheirNotFoundValue) {
    // No table file is written in this test, so the lookups run against a packaged folder without
    // tables.
    LogCapture log;
    EXPECT_EQ(StaticConfigUtil::GetGlobal(1), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetGlobalNum(1), 0);
    EXPECT_EQ(StaticConfigUtil::GetClientConfig(1), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetCostEnergy(1), 0);
    EXPECT_EQ(StaticConfigUtil::FindIntensifyUnit(1, 1), nullptr);
    EXPECT_EQ(StaticConfigUtil::FindPvEMonsterHpSpUnit(1), nullptr);
    EXPECT_EQ(StaticConfigUtil::FindPvpMonsterHpSpUnit(1, 0), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetFXProperty("a/b"), nullptr);
    EXPECT_EQ(StaticConfigUtil::GetTrajectoryOffset("a"), nullptr);
    // Two messages come from one call: the table that could not be read, then the wave lookup that
    // found no row in it.
    EXPECT_TRUE(log.Has(LogType::Error, "get configs ConfigPvpMonsterHpSp fail, file is not exist!!"));
    EXPECT_TRUE(log.Has(LogType::Error, "FindPvpMonsterHpSpUnit is null,waveId:1,time:0"));
}

TEST(StaticConfigUtilParamTest, ParamSlotsByIdIgnoreTheLevel) {
    Config::ConfigSkillUnit skill;
    skill.set_targetparam1(11), skill.set_targetparam2(12), skill.set_targetparam3(13);
    skill.set_targetparam4(14), skill.set_targetparam5(15);
    Config::ConfigStateUnit state;
    state.set_stateparam1(21), state.set_stateparam2(22);
    // Each slot holds a different number, so a mixed-up slot would show. Ids outside 1 to 5 give
    // 0.
    const std::vector<std::pair<int, int>> skillCases = {{0, 0},  {1, 11}, {2, 12}, {3, 13},
                                                         {4, 14}, {5, 15}, {6, 0},  {-1, 0}};
    for (auto [param, value] : skillCases)
        for (int level : {0, 3}) EXPECT_EQ(StaticConfigUtil::GetTargetParam(skill, param, level), value) << param;
    // Only the first two state slots are filled; ids 0 and 3 give 0.
    const std::vector<std::pair<int, int>> stateCases = {{0, 0}, {1, 21}, {2, 22}, {3, 0}};
    for (auto [param, value] : stateCases)
        for (int level : {0, 3}) EXPECT_EQ(StaticConfigUtil::GetStateParam(state, param, level), value) << param;
}

// Defines the global GuideMgr in the Lua state held by LuaManager and sets it to nil afterwards,
// so that later tests do not find it.
class GuideTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        lua_ = UI::LuaManager::Instance()->lua();
        ASSERT_NE(lua_, nullptr);
        // Step 1 has whole numbers, numeric strings, an empty list and a negative number; step 2 a
        // fraction, step 3 text, step 5 floats with whole values, step 6 a value too large for an
        // int. There is no step 4, so the function returns nil for it, and id 99 raises a Lua
        // error.
        ASSERT_TRUE(lua_->DoString(R"(
            GuideMgr = { steps = {
                [1] = { Event = { 3, "7", " 12 " }, SelfInfo = {}, AiInfo = { -4 } },
                [2] = { Event = { 1, 2.5 } },
                [3] = { Event = { 1, "x" } },
                [5] = { Event = { 6/2, 2^3, -0.0, -6/3 } },
                [6] = { Event = { 1, 1e300 } },
            } }
            function GuideMgr:findGuideTable(id)
                if id == 99 then error("no such step") end
                return self.steps[id]
            end
        )"));
    }
    void TearDown() override { lua_->DoString("GuideMgr = nil"); }
    LuaBind::LuaState* lua_ = nullptr;
};

TEST_F(GuideTableTest, IntArraysFromTheGuideTable) {
    // Numeric strings are converted and white space around them is dropped, so 3, "7" and " 12 "
    // give 3, 7 and 12.
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(1, "Event"), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(1, "SelfInfo"), std::vector<int>{});
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(1, "AiInfo"), std::vector<int>{-4});
    // Lua computes 6/2 and 2^3 as floats; whole ones give their integers.
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(5, "Event"), (std::vector<int>{3, 8, 0, -2}));
    LogCapture log;
    // A guide without the field and a guide that does not exist are both ordinary cases, empty but
    // not logged.
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(1, "Missing"), std::vector<int>{});
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(4, "Event"), std::vector<int>{});  // the function returns nil
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(GuideTableTest, BadGuidesAreLoggedNotThrown) {
    LogCapture log;
    // One bad entry rejects the whole array: the valid 1 in front of 2.5 is not returned.
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(2, "Event"), std::vector<int>{});  // 2.5 is no whole number
    // The position in the message counts from 1, as Lua does, so Event[2] is the entry 2.5.
    EXPECT_TRUE(log.Has(LogType::Error, "GetGuideIntArray Event[2] of guide 2 is not a whole number"));
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(3, "Event"), std::vector<int>{});
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(6, "Event"), std::vector<int>{});  // beyond 32 bits
    EXPECT_TRUE(log.Has(LogType::Error, "GetGuideIntArray Event[2] of guide 6 is not a whole number"));
    log.Clear();
    // The error raised inside the Lua function ends as a log line and an empty result.
    EXPECT_EQ(StaticConfigUtil::GetGuideIntArray(99, "Event"), std::vector<int>{});
    EXPECT_TRUE(log.Has(LogType::Error, "no such step"));
    log.Clear();
    // The failure shows as an empty optional, so a caller must check has_value before using the
    // table.
    EXPECT_FALSE(StaticConfigUtil::GetLuaTable("NoSuchMgr", "findGuideTable", 1).has_value());
    EXPECT_TRUE(log.Has(LogType::Error, "GetLuaTable NoSuchMgr is not a Lua table"));
}

TEST_F(GuideTableTest, GetLuaTableCallsTheFunctionAsAMethod) {
    // findGuideTable is declared with a colon and reads self.steps, so it works only if the
    // GuideMgr table is passed as the hidden first argument, before the id.
    const auto guide = StaticConfigUtil::GetLuaTable("GuideMgr", "findGuideTable", 1);
    ASSERT_TRUE(guide.has_value());
    const auto event = guide->Get("Event");
    ASSERT_EQ(event.type(), LuaBind::LuaValue::Type::Table);
    EXPECT_EQ(event.AsTable().Length(), 3);
}

}  // namespace
