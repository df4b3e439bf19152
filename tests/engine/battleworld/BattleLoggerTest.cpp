/*
 * Drives the battle's text loggers and checks the files they leave on disk. The loggers are
 * static, so the fixture empties their output directory before each test, and the tests push
 * lines, end the battle with Dispose and call WaitForWrites before reading. The room id in the Lua
 * table RoomDataMgr decides the file name, and a time stamp takes its place when the id is not
 * usable. Layer files take another path: they are read straight after the write, with no Dispose
 * or wait.
 */
#include "engine/battleworld/BattleLogger.h"

#include "battle/data/BattleDataMgr.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "engine/battleworld/CmdLogger.h"
#include "engine/battleworld/RecvMsgLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BattleLoggerTest : public Testing::EngineFrame {
protected:
    BattleLoggerTest() {
        dir = Engine::CmdLogger::outputDir();
        std::filesystem::remove_all(dir);
        BattleDataMgr::Instance()->SetBattleType(1);
    }
    std::filesystem::path dir;
};

TEST_F(BattleLoggerTest, TwoBattlesBackToBackLeaveTwoCompleteFiles) {
    Lua("RoomDataMgr = { curRoomId = 111 }");
    for (int i = 0; i < 500; ++i) Engine::CmdLogger::Push("first " + std::to_string(i));
    Engine::RecvMsgLogger::Push(7);
    Engine::RecvMsgLogger::Push(65535);
    Engine::CmdLogger::Dispose();
    Engine::RecvMsgLogger::Dispose();
    // The id is now a string where it was a number before; both forms must give a usable file
    // name.
    Lua("RoomDataMgr.curRoomId = '222'");
    Engine::CmdLogger::Push("second");
    Engine::CmdLogger::Dispose();
    Engine::CmdLogger::Dispose();  // nothing begun: nothing written
    Engine::CmdLogger::WaitForWrites();

    const std::string first = Read(dir / "1_111.txt");
    EXPECT_EQ(first.substr(0, 8), "first 0\n");
    EXPECT_NE(first.find("first 499\n"), std::string::npos);
    // The count rules out lost lines in the middle and lines of the second battle that landed
    // here.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 500);
    EXPECT_EQ(Read(dir / "1_222.txt"), "second\n");
    EXPECT_EQ(Read(dir / "RecvMsg_111.txt"), "7\n65535\n");
}

TEST_F(BattleLoggerTest, AnUnknownOrUnsafeRoomIdBecomesTheTimeStamp) {
    for (const char* code : {"RoomDataMgr = nil", "RoomDataMgr = { curRoomId = 0 }",
                             "RoomDataMgr = { curRoomId = '../../escape' }", "RoomDataMgr = { curRoomId = '12a' }"}) {
        Lua(code);
        std::filesystem::remove_all(dir);
        // Stamps taken before and after the write bracket the one in the file name, so the test
        // needs no fixed clock.
        const long long before = std::stoll(Engine::CmdLogger::GetTimeStamp());
        Engine::CmdLogger::Push("line");
        Engine::CmdLogger::Dispose();
        Engine::CmdLogger::WaitForWrites();
        const long long after = std::stoll(Engine::CmdLogger::GetTimeStamp());
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            ++files;
            const std::string name = entry.path().filename().string();
            ASSERT_EQ(name.rfind("1_", 0), 0u) << code << ": " << name;
            // Cuts the two characters of 1_ and the four of .txt: a 19-character name leaves
            // substr(2, 13), the 13 digits between.
            const long long stamp = std::stoll(name.substr(2, name.size() - 6));
            EXPECT_GE(stamp, before) << code;
            EXPECT_LE(stamp, after) << code;
            EXPECT_EQ(Read(entry.path()), "line\n");
        }
        EXPECT_EQ(files, 1) << code;
    }
    EXPECT_FALSE(std::filesystem::exists(dataDir / "escape.txt"));
}

TEST_F(BattleLoggerTest, LayerFilesOpenOnceAndAppend) {
    Engine::BattleLogger::LogCurrentLayerInfo(static_cast<int>(Engine::RenderLayer::RL_Hero));
    EXPECT_TRUE(std::filesystem::exists(dir / "RL_Hero.txt"));
    // Unit count 1 and entity count 1 come first; the vertex then gives position 1,2,3 and uv
    // 0.5,0.25, while the 99 between them is not printed.
    Engine::BattleLogger::WriteVertexInfo({2, {1, 1, 1, /*vertex*/ 1, 2, 3, 99, 0.5f, 0.25f}});
    const std::string text = Read(dir / "RL_Hero.txt");
    EXPECT_NE(text.find("Unit Count:1\nEntity Count:1\npos:1,2,3;uv:0.5,0.25\n\n\n"), std::string::npos) << text;
    // A record shorter than its counts stops where the data ends.
    Engine::BattleLogger::WriteVertexInfo({2, {3, 5}});
    EXPECT_NE(Read(dir / "RL_Hero.txt").find("Unit Count:3\nEntity Count:5\n"), std::string::npos);
    Testing::LogCapture logs;
    Engine::BattleLogger::LogCurrentLayerInfo(6);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "no render layer 6"));
}

}  // namespace
