// The direct test battle's server and token come from the settings file, with development defaults.
#include "net/battle/BattleTestSettings.h"

#include "common/EngineFrame.h"
#include "engine/GameInstance.h"
#include "engine/LocalDataManager.h"

#include <gtest/gtest.h>

namespace {

class BattleTestSettingsTest : public Testing::EngineFrame {};

TEST_F(BattleTestSettingsTest, SettingsOverrideTheDefaultsAndABadPortKeepsTheDefault) {
    using S = NetDriver::BattleTestSettings;
    Engine::LocalDataManager* data = Engine::GameInstance::Instance()->LocalDataManager();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(S::Token(), "805917");
    EXPECT_EQ(S::Host(), "127.0.0.1");
    EXPECT_EQ(S::Port(), 15105);
    data->AddLocalData(S::TokenKey, "123456");
    data->AddLocalData(S::HostKey, "127.0.0.2");
    data->AddLocalData(S::PortKey, "16000");
    EXPECT_EQ(S::Token(), "123456");
    EXPECT_EQ(S::Host(), "127.0.0.2");
    EXPECT_EQ(S::Port(), 16000);
    for (const char* bad : {"0", "70000", "12ab", "-5"}) {
        data->AddLocalData(S::PortKey, bad);
        EXPECT_EQ(S::Port(), 15105) << bad;
    }
    // The program's --direct-battle server comes ahead of the settings, until dropped.
    S::SetServer("127.0.0.3", 17000);
    EXPECT_EQ(S::Host(), "127.0.0.3");
    EXPECT_EQ(S::Port(), 17000);
    S::SetServer("", 0);
    EXPECT_EQ(S::Host(), "127.0.0.2");
}

}  // namespace
