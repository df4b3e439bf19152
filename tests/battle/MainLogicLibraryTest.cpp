// The bridge across the real libHalvex.so in script mode: a recorded script drives a battle world.
#include "battle/MainLogic.h"
#include "common/HalvexLib.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using Host::LogType;

class MainLogicLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        MainLogic::SetEntries(std::nullopt);
        script_ = std::filesystem::temp_directory_path() / ("quor-script-" + std::to_string(getpid()) + ".txt");
    }
    void TearDown() override {
        MainLogic::Dispose();
        unsetenv("HALVEX_SCRIPT");
        std::filesystem::remove(script_);
        if (world) world->Dispose();
    }
    void UseScript(const std::string& rows) {
        std::ofstream(script_) << rows;
        setenv("HALVEX_SCRIPT", script_.c_str(), 1);
    }
    static void Send(const std::vector<std::uint8_t>& frame) {
        MainLogic::OnRcvMsg(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }

    std::filesystem::path script_;
    std::unique_ptr<Engine::BattleEntity> world;
};

TEST_F(MainLogicLibraryTest, ARecordedScriptAdvancesTheWorldOneFramePerTick) {
    UseScript(
        "0\t44,0,0\n"
        "2\t65,2,0\n"
        "3\t30,3,1\n"
        "3\t44,3,1\n"
        "6\t66,6,1\n"
        "7\t44,7,0\n");
    ASSERT_TRUE(MainLogic::Init(1));
    Testing::LogCapture log;
    Send(Testing::TickFrame(1));  // the server ticks before the battle starts
    Send(Testing::AllUsersFrame());
    world = std::make_unique<Engine::BattleEntity>(2);
    MainLogic::OnFrame();
    world->SetCorrectFrameRate(0);
    MainLogic::BattleStart(false);
    for (int tick = 1; tick <= 8; ++tick) {
        Send(Testing::TickFrame(static_cast<std::uint8_t>(tick + 1)));
        MainLogic::OnFrame();
        // The 66 of frame 6 ends the battle: no frame after it.
        EXPECT_EQ(world->FrameRate(), std::min(tick, 6)) << tick;
        const bool unknownSeen = log.Has(LogType::Error, "ProcessCmd dont process,data:30,3,1");
        EXPECT_EQ(unknownSeen, tick >= 3) << tick;
    }
    EXPECT_FALSE(log.Has(LogType::Error, "Frame Error"));
    // Without a battle scene the end line has no scene to end. The world is built without tables here:
    // their load failures aside.
    std::vector<std::string> errors = log.Texts(LogType::Error);
    std::erase_if(errors, [](const std::string& e) { return e.rfind("get configs ", 0) == 0; });
    EXPECT_EQ(errors, (std::vector<std::string>{"ProcessCmd dont process,data:30,3,1", "process cmd error:66,6,1"}));
}

}  // namespace
