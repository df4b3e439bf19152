// The game's data set as the build installs it (the packaged folder beside the program): every
// table loads and the tables fit together.
#include "app/SDKManager.h"
#include "common/LogCapture.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigEnums.h"
#include "config/ConfigRules.h"
#include "config/ConfigTableList.h"
#include "config/ConfigTableRegistry.h"
#include "config/StaticConfigUtil.h"
#include "config/TableFixture.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Engine::ConfigDataGroup;
using Host::LogType;

// Shared setup for tests that read the installed tables. Rows and Row hand out pointers to rows
// owned by the table groups, so the tests must not delete them or keep them beyond TearDown.
class ContentDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path comes first so that whatever Init and the later table loads read comes from the
        // packaged folder. Disposing the groups afterwards makes each test start without tables
        // held from earlier work.
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        sdk_.Init();
        Engine::ConfigDataGroupBase::DisposeAll();
    }
    void TearDown() override { Engine::ConfigDataGroupBase::DisposeAll(); }

    template <class T>
    static auto Rows() {
        std::vector<const T*> rows;
        auto* group = ConfigDataGroup<T>::Instance();
        // A group without keys gives an empty vector, and a loop over it checks nothing. Tests
        // that depend on having rows therefore need their own check for emptiness.
        if (group->Keys())
            for (int id : *group->Keys()) rows.push_back(group->Get(id));
        return rows;
    }
    template <class T>
    static const T* Row(int id) {
        return ConfigDataGroup<T>::Instance()->Get(id);
    }

    Engine::SDKManager sdk_;
};

// Loads the tables by two routes: first the raw file bytes through the registry's factory, then
// the typed groups that the game code uses. The log is captured across both, so an error from
// either one fails the test.
TEST_F(ContentDataTest, EveryTableFileLoads) {
    Testing::LogCapture log;
    for (const auto& entry : Engine::ConfigTableRegistry::All()) {
        const auto bytes = Util::TSingleton<Engine::VersionManager>::Instance()->ReadFileAllBytes(
            "Configs/" + std::string(entry.tableName) + ".bin");
        ASSERT_TRUE(bytes.has_value()) << entry.tableName;
        // Starts as true so that a factory that forgets to report the result fails the check
        // below.
        bool damaged = true;
        const auto table = entry.factory(&*bytes, &damaged);
        ASSERT_NE(table, nullptr) << entry.tableName;
        EXPECT_FALSE(damaged);
        EXPECT_GT(table->Count(), 0) << entry.tableName;
    }
// Expands to one check per entry of the table list, with the table's name as the failure message,
// so a table added to the list is covered without touching this test.
#define QUOR_CHECK_HOLDER(Table) EXPECT_GT(ConfigDataGroup<Config::Table##Unit>::Instance()->Count(), 0) << #Table;
    QUOR_CONFIG_TABLES(QUOR_CHECK_HOLDER)
#undef QUOR_CHECK_HOLDER
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ContentDataTest, EveryBattleTypeLeadsToPlayableWaves) {
    // Follows the chain of ids from battle type to mode row, monster group, waves and monsters,
    // and checks that no link is broken.
    for (int battleType : {1, 2, 3, 4, 5, 7, 1000}) {
        SCOPED_TRACE(battleType);
        const auto* mode = Config::FindModeBaseUnit(battleType);
        ASSERT_NE(mode, nullptr);
        EXPECT_GT(mode->masterhealth(), 0);
        EXPECT_GT(mode->initialenergy(), 0);
        EXPECT_NE(Row<Config::ConfigSoundUnit>(mode->backgroundmusic()), nullptr);
        std::vector<int> waves;
        // Several group rows can share a groupid, one for each wave, so the whole table is scanned
        // instead of looking up a single row.
        for (const auto* group : Rows<Config::ConfigMonsterGroupUnit>())
            if (group->groupid() == mode->monstergroupid()) waves.push_back(group->monsterarmy());
        ASSERT_FALSE(waves.empty());
        for (int wave : waves) {
            SCOPED_TRACE(wave);
            std::set<int> serials;
            for (const auto* entry : Rows<Config::ConfigMonsterWaveUnit>()) {
                if (entry->waveid() != wave) continue;
                // insert reports false for a serial number already seen in this wave, which
                // catches duplicates.
                EXPECT_TRUE(serials.insert(entry->serialnumber()).second);
                const auto* monster = Row<Config::ConfigMonsterUnit>(entry->monsterid());
                ASSERT_NE(monster, nullptr);
                EXPECT_GT(entry->intervaltime(), 0);  // a gap between two spawns
                // Skill id 0 means the monster has no skill in that place, so it is not looked up.
                for (int skill : {monster->skill1(), monster->skill2()})
                    if (skill != 0) {
                        EXPECT_NE(Row<Config::ConfigSkillUnit>(skill), nullptr) << skill;
                    }
            }
            ASSERT_FALSE(serials.empty());
            // With duplicates ruled out, starting at 1 and ending at the count proves the serials
            // have no gaps: 1, 2, 4 would end at 4 with a size of 3.
            EXPECT_EQ(*serials.begin(), 1);
            EXPECT_EQ(*serials.rbegin(), static_cast<int>(serials.size()));
            // Battle type 2 takes monster strength from the PVE table. The others, apart from
            // 1000, use the PVP table and also need a boss row whose id is the wave id.
            if (battleType == 2) {
                EXPECT_NE(StaticConfigUtil::FindPvEMonsterHpSpUnit(wave), nullptr);
            } else if (battleType != 1000) {
                EXPECT_NE(StaticConfigUtil::FindPvpMonsterHpSpUnit(wave, 0), nullptr);
                const auto* boss = Row<Config::ConfigPvpBossUnit>(wave);
                ASSERT_NE(boss, nullptr);
                for (int id : Config::BossCandidates(*boss)) {
                    const auto* monster = Row<Config::ConfigMonsterUnit>(id);
                    ASSERT_NE(monster, nullptr);
                    EXPECT_EQ(monster->type(), static_cast<int>(Quor::MonsterType::Boss));
                    EXPECT_FALSE(monster->headicon().empty());
                }
            }
        }
    }
    EXPECT_GT(StaticConfigUtil::GetGlobalNum(1), 0);  // waves start after a pause
    // Capturing starts only here, so the list below holds just the message from the failed lookup
    // and can be compared exactly.
    Testing::LogCapture log;
    EXPECT_EQ(Config::FindModeBaseUnit(6), nullptr);  // no battle type 6
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"ModeBase is null,battleType:6"});
    for (const auto* phase : Rows<Config::ConfigSurvivalModePhasesUnit>())
        for (int boss : phase->boss()) EXPECT_NE(Row<Config::ConfigMonsterUnit>(boss), nullptr);
}

TEST_F(ContentDataTest, HeroesHaveSkillsForEveryStarAndTheirStrengthening) {
    const auto heroes = Rows<Config::ConfigHeroUnit>();
    EXPECT_GE(heroes.size(), 6u);
    // The top star comes from the tables and sets how far the star loop below runs, so raising it
    // requires skill rows for the new stars of every hero.
    const int maxStar = StaticConfigUtil::GetGlobalNum(2);
    EXPECT_EQ(maxStar, 7);
    for (const auto* hero : heroes) {
        SCOPED_TRACE(hero->id());
        EXPECT_FALSE(hero->actorskin().empty());
        EXPECT_NE(StaticConfigUtil::GetTrajectoryOffset(hero->actorskin()), nullptr);
        for (int level : {1, 2}) {
            for (int star = 1; star <= maxStar; ++star)
                for (auto slot : {Quor::SkillAtkType::Normal, Quor::SkillAtkType::PVP, Quor::SkillAtkType::PVE}) {
                    // Dereferencing without a check relies on these three slots having an id. Ids
                    // are computed, not listed in the hero row, so a gap in the skill table shows
                    // up only by trying each combination: 2 levels x 7 stars x 3 slots is 42 per
                    // hero.
                    const int id = *Config::HeroSkillId(*hero, slot, level, star);
                    const auto* skill = Row<Config::ConfigSkillUnit>(id);
                    ASSERT_NE(skill, nullptr) << id;
                    for (int state : skill->state()) EXPECT_NE(Row<Config::ConfigStateUnit>(state), nullptr);
                    for (int sound : {skill->hitsound(), skill->behitsound()})
                        if (sound != 0) {
                            EXPECT_NE(Row<Config::ConfigSoundUnit>(sound), nullptr);
                        }
                }
            // Puppet skills do not depend on the star, so one check per level is enough.
            for (auto slot : {Quor::SkillAtkType::SuperPVP, Quor::SkillAtkType::SuperPVE})
                EXPECT_NE(Row<Config::ConfigSkillUnit>(Config::PuppetSkillId(*hero, slot, level)), nullptr);
        }
        EXPECT_NE(StaticConfigUtil::FindIntensifyUnit(hero->id(), 1), nullptr);
    }
    EXPECT_GT(StaticConfigUtil::GetCostEnergy(1), 0);
    // The starting energy must cover this cost, or a player could not afford it at the start of a
    // battle.
    EXPECT_LE(StaticConfigUtil::GetCostEnergy(1), Row<Config::ConfigModeBaseUnit>(1)->initialenergy());
}

TEST_F(ContentDataTest, StatesGlobalsAndTextsTheClientReads) {
    std::set<int> types;
    for (const auto* state : Rows<Config::ConfigStateUnit>()) types.insert(state->statetype());
    // Collecting the types first lets one lookup per type show that at least one state row uses
    // it.
    for (int type : {1001, 2001, 2002, 2003, 3001, 3002, 3003, 30031, 3006, 3007, 4000, 30011})
        EXPECT_TRUE(types.count(type)) << type;
    for (int id : {1, 2, 4, 5, 7, 8, 9, 3001}) EXPECT_GT(StaticConfigUtil::GetGlobalNum(id), 0) << id;
    // These globals hold skill ids, so the number read is itself looked up in the skill table.
    for (int id : {302000, 302001, 302002, 302100, 302101, 302102})
        EXPECT_NE(Row<Config::ConfigSkillUnit>(StaticConfigUtil::GetGlobalNum(id)), nullptr) << id;
    for (int id : {200000, 200003, 200001, 200002, 200100, 200200, 200201, 200202}) {
        // Asserted before the text is dereferenced on the next line; a missing global would
        // otherwise crash the test run instead of failing it.
        ASSERT_NE(StaticConfigUtil::GetGlobal(id), nullptr) << id;
        EXPECT_NE(StaticConfigUtil::GetGlobal(id)->find('/'), std::string::npos) << id;
    }
    ASSERT_NE(StaticConfigUtil::GetGlobal(82051), nullptr);
    ASSERT_NE(StaticConfigUtil::GetClientConfig(10000100), nullptr);
    // The text must keep its placeholder, or there would be no place to put the value.
    EXPECT_NE(StaticConfigUtil::GetClientConfig(10000100)->find("{0}"), std::string::npos);
    EXPECT_NE(StaticConfigUtil::GetClientConfig(10000101), nullptr);
    for (const auto* fx : Rows<Config::ConfigFxPropertyUnit>())
        if (!fx->trailskin().empty()) {
            EXPECT_NE(fx->trailskin().find('/'), std::string::npos);
        }
    for (const auto* offset : Rows<Config::ConfigTrajectoryOffsetUnit>())
        for (int facing = 0; facing < 8; ++facing) {
            // A new capture for each facing keeps the counts apart. The returned offset is ignored
            // because a fallback of 0 looks the same as a real 0; only the logged error tells them
            // apart.
            Testing::LogCapture log;
            Config::TrajectoryStartOffset(*offset, facing);
            EXPECT_EQ(log.Count(LogType::Error), 0) << offset->skin();
        }
}

TEST_F(ContentDataTest, EverySoundTheTablesNameHasAPlayableRow) {
    // A set, because many skills share sounds and each id needs checking once.
    std::set<int> named;
    for (const auto* mode : Rows<Config::ConfigModeBaseUnit>())
        for (int sound : {mode->backgroundmusic(), mode->winmusic(), mode->losemusic()}) named.insert(sound);
    for (const auto* skill : Rows<Config::ConfigSkillUnit>())
        for (int sound : {skill->hitsound(), skill->behitsound()}) named.insert(sound);
    named.erase(0);  // no sound
    ASSERT_FALSE(named.empty());
    for (int id : named) {
        const auto* sound = Row<Config::ConfigSoundUnit>(id);
        ASSERT_NE(sound, nullptr) << id;
        EXPECT_NE(sound->filename().find('/'), std::string::npos) << id;  // bundle and asset name
        // A volume or pitch of 0 would leave the sound inaudible or stuck, so a row that merely
        // exists is not enough.
        EXPECT_GT(sound->volume(), 0) << id;
        EXPECT_GT(sound->pitch(), 0) << id;
    }
    // The cooling pitfall's effect is a particle template: a path without '/'.
    ASSERT_NE(StaticConfigUtil::GetGlobal(82051), nullptr);
    // Needed beside the next check, since an empty path has no '/' either and would pass it.
    EXPECT_FALSE(StaticConfigUtil::GetGlobal(82051)->empty());
    EXPECT_EQ(StaticConfigUtil::GetGlobal(82051)->find('/'), std::string::npos);
}

}  // namespace
