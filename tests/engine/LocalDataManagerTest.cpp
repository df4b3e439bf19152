// The settings store and its file "Setting.ltr", through real files in a temporary folder.
#include "engine/LocalDataManager.h"

#include "common/LogCapture.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Engine::LocalDataManager;

namespace {

namespace fs = std::filesystem;

// The three bytes of the UTF-8 byte order mark. Saved files are expected to begin with them, while
// loading takes files with or without them.
const std::string kBom = "\xEF\xBB\xBF";

class LocalDataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name goes into the folder name, so tests of this fixture don't share a
        // Setting.ltr. The folder is removed before it is created because an aborted run may have
        // left files there.
        dir_ = fs::path(Host::Application::persistentDataPath()) /
               ("settings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Set by hand instead of through Init, which would point the manager at the persistent
        // folder itself and load from there.
        manager_.m_strLocalDataDir = dir_.string();
    }
    void TearDown() override {
        // The time source is static and outlives the test. The tick test installs a lambda that
        // refers to a local variable, so leaving it in place would leave a dangling reference.
        LocalDataManager::SetTimeSource(nullptr);
        fs::remove_all(dir_);
    }

    fs::path FilePath() const { return dir_ / "Setting.ltr"; }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the manager opens it. Binary mode keeps "\r" and "\n" exactly as given.
    void WriteFile(const std::string& bytes) const { std::ofstream(FilePath(), std::ios::binary) << bytes; }
    std::string ReadFile() const {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Copies the store into an ordinary map, so that comparisons don't depend on the store's own
    // key order, and checks on the way that each record carries the name it is filed under.
    static std::map<std::string, std::string> Entries(const LocalDataManager& manager) {
        std::map<std::string, std::string> entries;
        for (const auto& [key, data] : manager.m_mapData) {
            EXPECT_EQ(key, data.strName);
            entries[key] = data.strValue;
        }
        return entries;
    }
    // Gives the keys in the store's own iteration order, which Entries loses because its map sorts
    // them again by byte.
    std::vector<std::string> KeysInOrder() const {
        std::vector<std::string> keys;
        for (const auto& [key, data] : manager_.m_mapData) keys.push_back(key);
        return keys;
    }

    fs::path dir_;
    LocalDataManager manager_;
};

}  // namespace

TEST_F(LocalDataManagerTest, SaveWritesBomAndSortedPlainLines) {
    // Added as b, then a, so that the file's "a,1" before "b,2" can't come from the order of
    // insertion.
    manager_.AddLocalData("b", "2");
    manager_.AddLocalData("a", "1");
    EXPECT_TRUE(manager_.m_bChange);
    EXPECT_FALSE(fs::exists(FilePath()));  // not saved until asked
    manager_.SaveSetting();
    EXPECT_EQ(ReadFile(), kBom + "a,1\nb,2\n");
    EXPECT_FALSE(manager_.m_bChange);
    EXPECT_FALSE(fs::exists(dir_ / "Setting.ltr.tmp"));

    manager_.AddLocalData("c", "", true);  // saved at once; an empty value keeps its comma
    EXPECT_EQ(ReadFile(), kBom + "a,1\nb,2\nc,\n");
    EXPECT_FALSE(manager_.m_bChange);
}

TEST_F(LocalDataManagerTest, ReadingSplitsAtTheFirstCommaAndKeepsTheFirstValue) {
    using Map = std::map<std::string, std::string>;
    // In the first case "a,b,c" gives key "a" with value "b,c", ",x" has an empty key, and "no
    // comma" and the empty line are skipped. "k,2" loses to the earlier "k,", so k stays empty.
    // Carriage returns are dropped wherever they stand, not just at line ends: "va\rl,u\re" reads
    // as "val" and "ue".
    const std::pair<std::string, Map> cases[] = {
        {kBom + "a,b,c\n,x\nk,\nno comma\n\nk,2\n", {{"a", "b,c"}, {"", "x"}, {"k", ""}}},
        {"a,b,c\r\n,x\r\nk,\r\nno comma\r\n\r\nk,2\r\n", {{"a", "b,c"}, {"", "x"}, {"k", ""}}},
        {kBom + "last,line without feed", {{"last", "line without feed"}}},
        {"va\rl,u\re\n", {{"val", "ue"}}},
        // Before escaping existed a backslash was an ordinary character, and stays one in plain files.
        {kBom + "path,C:\\dir\\n\nx\\,y\n", {{"path", "C:\\dir\\n"}, {"x\\", "y"}}},
        {kBom, {}},
        {"", {}},
    };
    for (const auto& [bytes, expected] : cases) {
        // Each case needs a new manager: loading adds only missing keys, so entries from an
        // earlier case would stay and hide the new ones.
        LocalDataManager manager;
        manager.m_strLocalDataDir = dir_.string();
        WriteFile(bytes);
        manager.LoadSetting();
        EXPECT_EQ(Entries(manager), expected) << bytes;
        EXPECT_FALSE(manager.m_bChange);
    }
}

TEST_F(LocalDataManagerTest, LoadingAddsOnlyMissingKeysAndMissingFileDoesNothing) {
    manager_.LoadSetting();
    EXPECT_TRUE(manager_.m_mapData.empty());

    manager_.AddLocalData("a", "memory");
    WriteFile(kBom + "a,file\nb,2\n");
    manager_.LoadSetting();
    EXPECT_EQ(manager_.GetLocalDataStr("a"), "memory");
    EXPECT_EQ(manager_.GetLocalDataStr("b"), "2");
    EXPECT_TRUE(manager_.m_bChange);  // loading leaves the flag as it was

    // A lookup of an unknown key must not insert it, or the next save would write an entry nobody
    // set.
    EXPECT_EQ(manager_.GetLocalDataStr("missing"), "");
    EXPECT_EQ(manager_.m_mapData.count("missing"), 0u);

    manager_.Clear();
    EXPECT_TRUE(manager_.m_mapData.empty());
    // With the flag cleared, a later Tick has no reason to replace the file with an empty one.
    EXPECT_FALSE(manager_.m_bChange);
    EXPECT_EQ(ReadFile(), kBom + "a,file\nb,2\n");  // clear leaves the file alone
}

TEST_F(LocalDataManagerTest, SpecialCharactersSwitchToEscapedFileAndComeBackUnchanged) {
    const std::map<std::string, std::string> entries{
        {"comma,key", "v1"},      {"line\nkey", "multi\nline\nvalue"},
        {"cr\rkey", "cr\rvalue"}, {"back\\slash", "C:\\a\\n"},
        {"plain", "a,b,c"},       {"", "empty key"},
        {"trailing\\", "\\"},     {"\\esc", "marker as key"},
    };
    for (const auto& [key, value] : entries) manager_.AddLocalData(key, value);
    manager_.SaveSetting();
    const std::string bytes = ReadFile();
    // The line "\esc" after the mark tells the loader that backslashes are escapes; without it
    // they are ordinary characters. One entry uses that same text as its key, to show it isn't
    // mistaken for the marker.
    EXPECT_TRUE(bytes.starts_with(kBom + "\\esc\n")) << bytes;
    // A comma in a key has to be escaped because the loader splits at the first bare one. In a
    // value it can stay bare, as "plain,a,b,c" shows.
    EXPECT_NE(bytes.find("comma\\,key,v1\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("plain,a,b,c\n"), std::string::npos) << bytes;
    // Loading drops raw carriage returns, so those in keys and values survive only if they are
    // written in escaped form.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);

    LocalDataManager reloaded;
    reloaded.m_strLocalDataDir = dir_.string();
    reloaded.LoadSetting();
    EXPECT_EQ(Entries(reloaded), entries);

    // Once the special entries are gone the plain format comes back.
    manager_.Clear();
    manager_.AddLocalData("k", "v", true);
    EXPECT_EQ(ReadFile(), kBom + "k,v\n");
}

TEST_F(LocalDataManagerTest, KeysSortCaseInsensitivelyWithLowerCaseFirst) {
    for (const char* key : {"b", "B", "Ab", "a1", "A", "a", "1", "_x", "key10", "key2", "Key2"}) {
        manager_.AddLocalData(key, "v");
    }
    // Letters compare without regard to case, and the lower-case form goes first when that is the
    // only difference: "a", "A". The underscore comes before digits, and digits before letters, so
    // "a1" precedes "Ab". Digits compare one by one, not as numbers, which puts "key10" before
    // "key2".
    const std::vector<std::string> expected{"_x", "1", "a", "A", "a1", "Ab", "b", "B", "key10", "key2", "Key2"};
    EXPECT_EQ(KeysInOrder(), expected);
    manager_.SaveSetting();
    std::string lines = kBom;
    for (const std::string& key : expected) lines += key + ",v\n";
    EXPECT_EQ(ReadFile(), lines);
}

TEST_F(LocalDataManagerTest, FailedSaveKeepsTheOldFileAndTheChangedFlag) {
    WriteFile(kBom + "old,1\n");
    manager_.AddLocalData("new", "2");
    // The temporary file cannot be created where a folder of that name stands.
    fs::create_directories(dir_ / "Setting.ltr.tmp" / "blocker");
    Testing::LogCapture log;
    manager_.SaveSetting();
    // The flag must survive a failed save, since it is what makes a later Tick try again.
    EXPECT_TRUE(manager_.m_bChange);
    EXPECT_EQ(ReadFile(), kBom + "old,1\n");
    ASSERT_EQ(log.Count(Host::LogType::Warning), 1);
    EXPECT_TRUE(log.Has(Host::LogType::Warning, "Setting.ltr.tmp")) << log.Texts(Host::LogType::Warning)[0];

    // Once the obstacle is gone the same call succeeds without adding the entry again. The result
    // holds only "new", because a save writes the store as it is and doesn't merge in what the
    // file held.
    fs::remove_all(dir_ / "Setting.ltr.tmp");
    manager_.SaveSetting();
    EXPECT_FALSE(manager_.m_bChange);
    EXPECT_EQ(ReadFile(), kBom + "new,2\n");
}

// The rename is the step that fails here: its own reason is logged, and no temporary file stays.
TEST_F(LocalDataManagerTest, FailedReplaceLogsItsReasonAndLeavesNoTemporaryFile) {
    // A folder with something in it stands where the settings file belongs, so the temporary file
    // can be written but not renamed over it.
    fs::create_directories(FilePath() / "blocker");
    manager_.AddLocalData("new", "2");
    Testing::LogCapture log;
    manager_.SaveSetting();
    EXPECT_TRUE(manager_.m_bChange);
    ASSERT_EQ(log.Count(Host::LogType::Warning), 1);
    const std::string line = log.Texts(Host::LogType::Warning)[0];
    EXPECT_NE(line.find("Could not replace"), std::string::npos) << line;
    // "Success" is the text for error number 0. Finding it would mean the reason was lost before
    // the line was built.
    EXPECT_EQ(line.find("Success"), std::string::npos) << line;
    EXPECT_NE(line.find(std::strerror(EISDIR)), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(dir_ / "Setting.ltr.tmp"));
    EXPECT_TRUE(fs::is_directory(FilePath() / "blocker"));
}

TEST_F(LocalDataManagerTest, WithoutAFolderNothingIsReadOrWritten) {
    LocalDataManager manager;
    EXPECT_EQ(manager.m_strLocalDataDir, "");
    manager.AddLocalData("k", "v");
    Testing::LogCapture log;
    manager.LoadSetting();
    manager.SaveSetting();
    EXPECT_TRUE(manager.m_bChange);
    EXPECT_EQ(log.Count(Host::LogType::Warning), 1);
    // With an empty folder name, simply joining the parts would give a path in the root directory.
    EXPECT_FALSE(fs::exists("/Setting.ltr.tmp"));
}

TEST_F(LocalDataManagerTest, TickSavesChangesOnWholeMultiplesOfTheInterval) {
    double now = 0.0;
    LocalDataManager::SetTimeSource([&now] { return now; });
    manager_.AddLocalData("k", "1");
    // Cut to whole seconds these are 1, 119, 121 and 239, none a multiple of 120, while 240.75
    // becomes 240 and does save. Rounding instead of cutting would turn 119.99 into 120 and save
    // too early.
    for (double t : {1.0, 119.99, 121.0, 239.5}) {
        now = t;
        manager_.Tick();
        EXPECT_FALSE(fs::exists(FilePath())) << t;
    }
    now = 240.75;
    manager_.Tick();
    EXPECT_EQ(ReadFile(), kBom + "k,1\n");
    EXPECT_FALSE(manager_.m_bChange);

    // The clock still stands at 240.75, so only the cleared flag holds back another save. If one
    // happened, the deleted file would reappear.
    fs::remove(FilePath());
    manager_.Tick();  // unchanged: nothing to save
    EXPECT_FALSE(fs::exists(FilePath()));

    manager_.AddLocalData("k", "2");
    now = 360.0;
    manager_.Tick();
    EXPECT_EQ(ReadFile(), kBom + "k,2\n");
}

TEST_F(LocalDataManagerTest, InstanceIsTheLastConstructedAndInitReadsThePersistentFolder) {
    EXPECT_EQ(LocalDataManager::Instance, &manager_);
    {
        LocalDataManager second;
        EXPECT_EQ(LocalDataManager::Instance, &second);
    }
    // The destructor of the newest manager clears the pointer; it doesn't go back to manager_,
    // although that one is still alive.
    EXPECT_EQ(LocalDataManager::Instance, nullptr);

    // This file lies in the persistent folder itself, outside the folder that TearDown removes, so
    // the test deletes it at the end.
    const fs::path file = fs::path(Host::Application::persistentDataPath()) / "Setting.ltr";
    std::ofstream(file, std::ios::binary) << kBom << "CSLanguage,zh-Hant\n";
    LocalDataManager manager;
    manager.Init();
    EXPECT_EQ(manager.m_strLocalDataDir, Host::Application::persistentDataPath());
    EXPECT_EQ(manager.GetLocalDataStr("CSLanguage"), "zh-Hant");
    fs::remove(file);
}
