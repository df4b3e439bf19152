/*
 * Checks how the chosen language travels between Localization, the settings store and the file on
 * disk. Setting a language writes it under the key "CSLanguage" at once, and reading takes it from
 * the store. When the stored choice is empty, reading falls back to the system language and saves
 * that as the new choice.
 */
#include "engine/Localization.h"

#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "engine/LocalDataManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class LocalizationTest : public Testing::EngineFrame {
protected:
    // A file that can't be opened gives an empty text, so the searches in it fail as checks.
    std::string SettingsFile() const {
        std::ifstream in(dataDir / "Setting.ltr", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LocalizationTest, FirstStartTakesTheSystemLanguageAndSavesItAtOnce) {
    Engine::Localization::SetLanguage("");  // no choice stored; also drops any cached one
    Testing::LogCapture logs;
    EXPECT_EQ(Engine::Localization::GetLanguage(), "zh-Hant");
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "GetSystemLanguage "));
    EXPECT_EQ(Engine::GameInstance::Instance()->LocalDataManager()->GetLocalDataStr("CSLanguage"), "zh-Hant");
    EXPECT_NE(SettingsFile().find("CSLanguage,zh-Hant"), std::string::npos) << SettingsFile();
}

TEST_F(LocalizationTest, SetLanguageIsReadBackFromTheStore) {
    Engine::Localization::SetLanguage("zh-Hans");
    EXPECT_NE(SettingsFile().find("CSLanguage,zh-Hans"), std::string::npos);
    // The next read goes to the store, not the cache.
    Engine::GameInstance::Instance()->LocalDataManager()->AddLocalData("CSLanguage", "en");
    EXPECT_EQ(Engine::Localization::GetLanguage(), "en");
    // Asked twice, so that an answer kept from the first read has to agree with the store as well.
    EXPECT_EQ(Engine::Localization::GetLanguage(), "en");
}

TEST_F(LocalizationTest, SystemLanguageIsAlwaysTraditionalChinese) {
    EXPECT_EQ(Engine::Localization::GetSystemLanguage(), "zh-Hant");
}

}  // namespace
