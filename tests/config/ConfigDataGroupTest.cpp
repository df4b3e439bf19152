/*
 * Checks that configuration tables load on demand, from the bytes on disk to the rows handed out.
 * The tests put files into the packaged or the installed folder, ask Instance() for a row type,
 * then compare rows, bInit and the captured log. Instance() is the step that loads, and it tries
 * again while bInit is false, so an extra call after a failure adds an extra log line. Groups stay
 * in the static registry dicConfigData until DisposeAll, so a test that counts its entries relies
 * on finding it empty at the start.
 */
#include "config/ConfigDataGroup.h"

#include "common/LogCapture.h"
#include "config/ConfigCampSolder.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigSound.pb.h"
#include "config/TableFixture.h"

#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

namespace {

using Engine::ConfigDataGroup;
using Engine::ConfigDataGroupBase;
using Host::LogType;
using Testing::AddRow;
using Testing::LogCapture;

class ConfigDataGroupTest : public Testing::TableFixture {
protected:
    // Builds the table message in memory only; a test still has to write it out. Rows keep the
    // order of the list, which the Keys() comparison below depends on.
    static Config::ConfigGlobal Globals(std::initializer_list<std::pair<int, const char*>> rows) {
        Config::ConfigGlobal table;
        for (auto [key, value] : rows) AddRow(table, key)->set_value(value);
        return table;
    }
};

TEST_F(ConfigDataGroupTest, FirstAccessRegistersAndLoadsInTheSameCall) {
    WritePackaged(Globals({{1, "3000"}, {2, "7"}}));
    // Must come before the first Instance(), which adds the group to the registry.
    EXPECT_TRUE(ConfigDataGroupBase::dicConfigData().empty());
    const auto* row = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value(), "7");
    EXPECT_EQ(ConfigDataGroupBase::dicConfigData().size(), 1u);
    auto* group = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance();
    EXPECT_TRUE(group->bInit);
    EXPECT_EQ(group->Count(), 2);
    EXPECT_EQ(*group->Keys(), (std::vector<int>{1, 2}));
    EXPECT_EQ(group->Get(5), nullptr);
    // Compares addresses: the typed and the base-class lookup have to return the same registered
    // group, not two equal ones.
    EXPECT_EQ(group, ConfigDataGroupBase::Instance<Config::ConfigGlobalUnit>());
}

TEST_F(ConfigDataGroupTest, MissingFileIsLoggedAtEveryAccessUntilInstalledAndRestarted) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ConfigDataGroup<Config::ConfigSoundUnit>::Instance()->Get(1), nullptr);
    // Three Instance() calls give three equal errors. The comparison stands before the next
    // Instance(), which would log a fourth.
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>(3, "get configs ConfigSound fail, file is not exist!!"));
    auto* group = ConfigDataGroup<Config::ConfigSoundUnit>::Instance();
    EXPECT_FALSE(group->bInit);
    // A table that failed to load has no key list at all, unlike an empty table, whose list exists
    // with no entries.
    EXPECT_EQ(group->Keys(), nullptr);
    EXPECT_EQ(group->Count(), 0);

    // Installed by the hot update, then picked up after the restart's DisposeAll.
    Config::ConfigSound sounds;
    AddRow(sounds, 1)->set_filename("music/Battle");
    WriteBytes(InstalledFolder(), "ConfigSound", sounds.SerializeAsString());
    ConfigDataGroupBase::DisposeAll();
    // Drops the earlier failures, so the zero count below speaks for the reload alone.
    log.Clear();
    const auto* row = ConfigDataGroup<Config::ConfigSoundUnit>::Instance()->Get(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->filename(), "music/Battle");
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ConfigDataGroupTest, InstalledCopyWinsOverThePackagedOne) {
    WritePackaged(Globals({{1, "packaged"}}));
    WriteBytes(InstalledFolder(), "ConfigGlobal", Globals({{1, "installed"}}).SerializeAsString());
    // Both files hold key 1, so the text of the row tells which file was read.
    EXPECT_EQ(ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1)->value(), "installed");
}

TEST_F(ConfigDataGroupTest, RowTypeWithoutTableLogsItsFullName) {
    LogCapture log;
    // Timestamp is a real protobuf message but no row of a configuration table, so the lookup
    // fails on the type before a file matters. The message then carries the full name with its
    // package, where file errors carry the short table name.
    EXPECT_EQ(ConfigDataGroup<google::protobuf::Timestamp>::Instance()->Get(1), nullptr);
    EXPECT_EQ(ConfigDataGroup<google::protobuf::Timestamp>::Instance()->Keys(), nullptr);
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>(2, "get configs google.protobuf.Timestamp fail, Type is not exist!!"));
}

TEST_F(ConfigDataGroupTest, EmptyFileIsAnEmptyLoadedTable) {
    LogCapture log;
    // Zero bytes are a valid protobuf encoding of a message with no fields set, so this counts as
    // a successful load.
    WritePackaged("ConfigGlobal", "");
    auto* group = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance();
    EXPECT_TRUE(group->bInit);
    EXPECT_EQ(group->Count(), 0);
    ASSERT_NE(group->Keys(), nullptr);
    EXPECT_TRUE(group->Keys()->empty());
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ConfigDataGroupTest, DamagedFileIsLoggedRetriedAndNeverThrown) {
    LogCapture log;
    // 0x0A opens field 1 and 0x09 announces nine bytes, but only five follow.
    WritePackaged("ConfigGlobal", std::string("\x0A\x09\x08\x02\x12\x05\x08", 7));  // cut short
    for (int i = 0; i < 2; ++i) {
        const Config::ConfigGlobalUnit* row = nullptr;
        EXPECT_NO_THROW(row = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(2));
        EXPECT_EQ(row, nullptr);
    }
    // Compared before the Instance() on the next check, which tries the damaged file once more and
    // would log again.
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>(2, "get configs ConfigGlobal fail, file is damaged!!"));
    EXPECT_FALSE(ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->bInit);

    // Repaired in place: the next access loads it.
    WritePackaged(Globals({{2, "5"}}));
    // No DisposeAll is needed here: bInit stayed false after the failures, so this call reads the
    // file again.
    const auto* row = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value(), "5");
}

TEST_F(ConfigDataGroupTest, TextsThatAreNotUtf8KeepTheirRowsWithTheBadBytesReplaced) {
    LogCapture log;
    // Rows 2 and 3 hold bytes that are not UTF-8: a stray 0xFF, and a sequence cut short at the end.
    WritePackaged(Globals({{1, "3000"},
                           {2,
                            "ab\xFF"
                            "c"},
                           {3, "caf\xC3"},
                           {4, "\xE5\x90\x8D"}}));
    auto* group = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance();
    ASSERT_EQ(group->Count(), 4);
    EXPECT_EQ(group->Get(1)->value(), "3000");
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. The literal is split because a hex
    // escape would otherwise take the following c as another digit.
    EXPECT_EQ(group->Get(2)->value(),
              "ab\xEF\xBF\xBD"
              "c");
    // 0xC3 starts a two-byte sequence whose second byte is absent, so that single byte is
    // replaced.
    EXPECT_EQ(group->Get(3)->value(), "caf\xEF\xBF\xBD");
    // A complete three-byte sequence passes through unchanged.
    EXPECT_EQ(group->Get(4)->value(), "\xE5\x90\x8D");
    EXPECT_EQ(group->Get(2)->id(), 2);
    // One warning covers the whole load. Its count of 2 stands for the texts of rows 2 and 3; the
    // intact rows add nothing.
    EXPECT_EQ(log.Texts(LogType::Warning),
              std::vector<std::string>{"get configs ConfigGlobal: 2 text(s) not UTF-8, bad bytes replaced"});
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ConfigDataGroupTest, UnLoadKeepsTheTableWhenTheReloadFails) {
    WritePackaged(Globals({{1, "old"}}));
    auto* group = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance();
    ASSERT_EQ(group->Get(1)->value(), "old");
    // UnLoad clears bInit but leaves the old table in place until a later load succeeds.
    group->UnLoad();
    EXPECT_FALSE(group->bInit);
    // Goes through the held pointer instead of Instance(), so the old row is read without starting
    // a reload.
    EXPECT_EQ(group->Get(1)->value(), "old");

    RemovePackaged("ConfigGlobal");
    LogCapture log;
    // Instance() tries to reload, finds no file and logs it, yet the row loaded earlier is still
    // served.
    EXPECT_EQ(ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1)->value(), "old");
    EXPECT_TRUE(log.Has(LogType::Error, "get configs ConfigGlobal fail, file is not exist!!"));

    // A reload that reaches the factory replaces the table.
    WritePackaged(Globals({{1, "new"}}));
    // The failed attempt left bInit false, so this access tries again and now gets the new row.
    EXPECT_EQ(ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1)->value(), "new");
}

TEST_F(ConfigDataGroupTest, DisposeAllEmptiesTheRegistryAndHandedOutRowsStayValid) {
    WritePackaged(Globals({{1, "first"}}));
    const Config::ConfigGlobalUnit* held = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1);
    ASSERT_NE(held, nullptr);
    // This table has no file here. Its group is registered all the same, which makes the count
    // below 2.
    ConfigDataGroup<Config::ConfigCampSolderUnit>::Instance();  // a failed one is registered too
    EXPECT_EQ(ConfigDataGroupBase::dicConfigData().size(), 2u);

    ConfigDataGroupBase::DisposeAll();
    EXPECT_TRUE(ConfigDataGroupBase::dicConfigData().empty());

    WritePackaged(Globals({{1, "second"}}));
    EXPECT_EQ(ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1)->value(), "second");
    ConfigDataGroupBase::DisposeAll();
    // A raw pointer keeps nothing alive, so this read holds only while disposed tables stay
    // allocated, here across two DisposeAll calls.
    EXPECT_EQ(held->value(), "first");  // the row of the disposed table is still readable
}

TEST_F(ConfigDataGroupTest, UnrequestedTablesAreNeverRead) {
    LogCapture log;
    WritePackaged(Globals({{1, "x"}}));
    ConfigDataGroup<Config::ConfigGlobalUnit>::Instance();
    // A missing file logs an error when its table is requested, so an empty error log shows that
    // loading one table did not pull in others.
    EXPECT_EQ(log.Count(LogType::Error), 0);  // ConfigConfig and the others have no file here
    EXPECT_FALSE(ConfigDataGroup<Config::ConfigGlobalUnit>::IsNeedLanguageConfig("ConfigGlobal"));
}

}  // namespace
