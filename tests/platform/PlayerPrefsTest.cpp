/*
 * Checks the key-value store that PlayerPrefs keeps in memory and writes to a text file under the
 * persistent data path. Set calls change only memory, Save writes the file, and Reload drops
 * memory and reads the file again. The fixture gives each test its own folder by switching that
 * path. The tests cover the round trip, type mismatches, damaged lines, a failed save and a change
 * of folder.
 */
#include "host/PlayerPrefs.h"

#include "common/LogCapture.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The data path and the store are global, so the fixture redirects them before each test and puts
// them back afterwards.
class PlayerPrefsTest : public ::testing::Test {
protected:
    PlayerPrefsTest() {
        previous_ = Host::Application::persistentDataPath();
        // The folder is named after the running test, and leftovers of an earlier run are deleted
        // so that every test starts without a file.
        dir_ = std::filesystem::path(previous_) /
               ("prefs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        Host::Application::SetPersistentDataPath(dir_.string());
    }
    ~PlayerPrefsTest() override {
        // The path is restored first, so that Reload reads from the old folder and drops what the
        // test left in memory.
        Host::Application::SetPersistentDataPath(previous_);
        Host::PlayerPrefs::Reload();
    }
    std::string previous_;
    std::filesystem::path dir_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveSaveAndReload) {
    EXPECT_EQ(Host::PlayerPrefs::GetInt("serverIndex"), 0);
    EXPECT_EQ(Host::PlayerPrefs::GetInt("serverIndex", 7), 7);
    Host::PlayerPrefs::SetInt("serverIndex", -3);
    Host::PlayerPrefs::SetFloat("volume", 0.75f);
    // Tab and newline separate the fields and entries of the file and backslash starts an escape,
    // so all three must be escaped in keys as well as in values.
    Host::PlayerPrefs::SetString("odd key\twith\nbreaks\\", "line1\nline2\ttab\\");
    ASSERT_TRUE(Host::PlayerPrefs::Save());
    Host::PlayerPrefs::Reload();
    EXPECT_EQ(Host::PlayerPrefs::GetInt("serverIndex"), -3);
    EXPECT_FLOAT_EQ(Host::PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(Host::PlayerPrefs::GetString("odd key\twith\nbreaks\\"), "line1\nline2\ttab\\");
}

TEST_F(PlayerPrefsTest, ATypeMismatchReadsTheDefault) {
    Host::PlayerPrefs::SetString("n", "5");
    // The text "5" is not converted to a number: GetInt returns its default, while HasKey finds
    // the key whatever its type.
    EXPECT_EQ(Host::PlayerPrefs::GetInt("n", -1), -1);
    EXPECT_TRUE(Host::PlayerPrefs::HasKey("n"));
    Host::PlayerPrefs::DeleteKey("n");
    EXPECT_FALSE(Host::PlayerPrefs::HasKey("n"));
}

TEST_F(PlayerPrefsTest, UnsavedValuesAreLostOnReload) {
    Host::PlayerPrefs::SetInt("a", 1);
    Host::PlayerPrefs::Reload();
    EXPECT_FALSE(Host::PlayerPrefs::HasKey("a"));
}

// A bad line is logged and dropped; the good ones stay, and survive the next save (as at quit).
TEST_F(PlayerPrefsTest, ABadLineIsDroppedAndTheGoodOnesKept) {
    const struct {
        const char* text;
        int badLine;
    } cases[] = {
        {"quor-prefs 1\ni\ta\t1\nx\tb\t2\ns\tc\tthree\n", 3},       // unknown type
        {"quor-prefs 1\ni\ta\t1\ns\tk\tbad\\q\ns\tc\tthree\n", 3},  // bad escape
        {"quor-prefs 1\ni\ta\t1\nno tabs\ns\tc\tthree\n", 3},       // not an entry
        {"not prefs\ni\ta\t1\ns\tc\tthree\n", 1},                   // no header
    };
    for (const auto& c : cases) {
        {
            // The inner block closes the stream, so the text is on disk before Reload opens the
            // file.
            std::ofstream out(Host::PlayerPrefs::FilePath(), std::ios::trunc);
            out << c.text;
        }
        Testing::LogCapture logs;
        Host::PlayerPrefs::Reload();
        EXPECT_EQ(Host::PlayerPrefs::GetInt("a"), 1) << c.text;
        EXPECT_EQ(Host::PlayerPrefs::GetString("c"), "three") << c.text;
        EXPECT_FALSE(Host::PlayerPrefs::HasKey("b")) << c.text;
        EXPECT_FALSE(Host::PlayerPrefs::HasKey("k")) << c.text;
        EXPECT_TRUE(logs.Has(Host::LogType::Warning, "bad line " + std::to_string(c.badLine))) << c.text;
        ASSERT_TRUE(Host::PlayerPrefs::Save());
        Host::PlayerPrefs::Reload();
        EXPECT_EQ(Host::PlayerPrefs::GetInt("a"), 1) << c.text;
        EXPECT_EQ(Host::PlayerPrefs::GetString("c"), "three") << c.text;
    }
}

TEST_F(PlayerPrefsTest, AFailedSaveKeepsNoTemporaryFile) {
    Host::PlayerPrefs::SetInt("a", 1);
    // A folder where the file should be: writing the temporary file works, the rename fails.
    std::filesystem::create_directories(std::filesystem::path(Host::PlayerPrefs::FilePath()) / "blocker");
    Testing::LogCapture logs;
    EXPECT_FALSE(Host::PlayerPrefs::Save());
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "Could not replace")) << logs.Texts(Host::LogType::Warning).size();
    EXPECT_FALSE(std::filesystem::exists(Host::PlayerPrefs::FilePath() + ".tmp"));
    // With the folder gone the same save succeeds, with no need to set the value again.
    std::filesystem::remove_all(Host::PlayerPrefs::FilePath());
    EXPECT_TRUE(Host::PlayerPrefs::Save());
    EXPECT_FALSE(std::filesystem::exists(Host::PlayerPrefs::FilePath() + ".tmp"));
}

TEST_F(PlayerPrefsTest, AnotherFolderMeansAnotherStore) {
    Host::PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(Host::PlayerPrefs::Save());
    // No Reload follows the change of path, so the store has to notice the new folder by itself,
    // and again on the way back, where it finds the saved 1.
    Host::Application::SetPersistentDataPath((dir_ / "other").string());
    EXPECT_FALSE(Host::PlayerPrefs::HasKey("a"));
    Host::Application::SetPersistentDataPath(dir_.string());
    EXPECT_EQ(Host::PlayerPrefs::GetInt("a"), 1);
}

}  // namespace
