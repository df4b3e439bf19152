#include "app/PMManager.h"

#include "common/EngineFrame.h"
#include "engine/battleworld/BattleLogger.h"
#include "engine/battleworld/CmdLogger.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PMManagerTest : public Testing::EngineFrame {};

TEST_F(PMManagerTest, BattlelogOpensTheHeroAndMonsterLayerFilesOnce) {
    const std::filesystem::path dir = Engine::CmdLogger::outputDir();
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(PMManager::Instance()->ExecuteCommand("help"));
    EXPECT_TRUE(PMManager::Instance()->ExecuteCommand("BattleLog  Hero monster"));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(Engine::BattleLogger::IsLayerOpen(2));
    EXPECT_TRUE(Engine::BattleLogger::IsLayerOpen(3));
    EXPECT_FALSE(Engine::BattleLogger::IsLayerOpen(4));
    std::filesystem::remove(dir / "RL_Hero.txt");  // an open stream is left alone: not reopened
    EXPECT_TRUE(PMManager::Instance()->ExecuteCommand("battlelog hero monster"));
    EXPECT_FALSE(std::filesystem::exists(dir / "RL_Hero.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "RL_Monster.txt"));
}

}  // namespace
