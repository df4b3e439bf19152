// The restart clean-up of the start-up sequence: the UI is told and destroyed, the game instance
// cleaned, and every loaded table and asset cache disposed so the restart reads them afresh.
#include "app/LaunchSequence.h"

#include "app/UIGameClient.h"
#include "app/VersionManager.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ScriptableObjGroupBase.h"
#include "engine/GameInstance.h"
#include "host/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Engine::ConfigDataGroup;
using Engine::ConfigDataGroupBase;

struct CountingCache : Engine::ScriptableObjGroupBase {
    static inline int disposed = 0;
    void UnLoad() override {}
    void Dispose() override { ++disposed; }
};

class LaunchSequenceTest : public Testing::EngineFrame {
protected:
    LaunchSequenceTest() {
        static std::atomic<int> counter{0};
        packaged_ = std::filesystem::temp_directory_path() /
                    ("quor-launch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(packaged_ / "Configs");
        previousPackaged_ = Host::Application::streamingAssetsPath();
        Host::Application::SetStreamingAssetsPath(packaged_.string());
        ConfigDataGroupBase::DisposeAll();
        Engine::ScriptableObjGroupBase::DisposeAll();
        CountingCache::disposed = 0;
        DropVersionManager();
    }
    ~LaunchSequenceTest() override {
        ConfigDataGroupBase::DisposeAll();
        Engine::ScriptableObjGroupBase::DisposeAll();
        Host::Application::SetStreamingAssetsPath(previousPackaged_);
        DropVersionManager();
        std::error_code ec;
        std::filesystem::remove_all(packaged_, ec);
    }
    // The version manager keeps the persistent folder of its creation; each test gets its own.
    static void DropVersionManager() {
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
    }
    void WriteGlobal(const char* value) {
        Config::ConfigGlobal table;
        auto* entry = table.add_data();
        entry->set_key(1);
        entry->mutable_value()->set_id(1);
        entry->mutable_value()->set_value(value);
        std::ofstream out(packaged_ / "Configs" / "ConfigGlobal.bin", std::ios::binary | std::ios::trunc);
        out << table.SerializeAsString();
    }
    static std::string GlobalValue() {
        const auto* row = ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Get(1);
        return row ? row->value() : "<none>";
    }

    std::filesystem::path packaged_;
    std::string previousPackaged_;
};

TEST_F(LaunchSequenceTest, CleanUpDisposesEveryLoadedTableAndCache) {
    LaunchSequence::Instance()->StartUp(nullptr, false, false, {});
    WriteGlobal("first");
    EXPECT_EQ(GlobalValue(), "first");
    Engine::ScriptableObjGroupBase::Instance<CountingCache>();
    ASSERT_EQ(ConfigDataGroupBase::dicConfigData().size(), 1u);
    ASSERT_EQ(Engine::ScriptableObjGroupBase::dicConfigData().size(), 1u);

    // A hot update replaces the file; the loaded table keeps the old rows until the clean-up.
    WriteGlobal("second");
    EXPECT_EQ(GlobalValue(), "first");
    LaunchSequence::Instance()->CleanUp();
    EXPECT_TRUE(ConfigDataGroupBase::dicConfigData().empty());
    EXPECT_TRUE(Engine::ScriptableObjGroupBase::dicConfigData().empty());
    EXPECT_EQ(CountingCache::disposed, 1);
    EXPECT_EQ(GlobalValue(), "second");
}

TEST_F(LaunchSequenceTest, CleanUpTellsTheLuaUIThenDropsTheWorldAndTheClient) {
    Lua("UIManager = { Command = function(name, ...) UI.UIInterface.Log('sent ' .. name) end }");
    Testing::LogCapture log;
    auto sent = [&log] {
        int count = 0;
        for (const std::string& line : log.Texts(Host::LogType::Log)) count += line == "sent CmdDestroyUI";
        return count;
    };
    LaunchSequence::Instance()->StartUp(nullptr, false, false, {});
    Engine::WorldContext context = Engine::WorldContext::DefaultContext().Clone();
    context.fURL.gameType = "LoginScene";
    Engine::GameInstance::Instance()->LoadMap(context);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    LaunchSequence::Instance()->UIClient()->StartUp();

    LaunchSequence::Instance()->CleanUp();
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(LaunchSequence::Instance()->UIClient(), nullptr);
    // The state the UI ran in is gone: the next start makes a new one.
    EXPECT_FALSE(UI::LuaManager::Instance()->lua()->GetTable("UIManager"));
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld(), nullptr);

    // A clean-up with no UI client left sends nothing.
    LaunchSequence::Instance()->CleanUp();
    EXPECT_EQ(sent(), 1);
}

}  // namespace
