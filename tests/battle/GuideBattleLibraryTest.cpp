// The three tutorials end to end through the program's paths: the Lua starter, the simulated battle link
// and its local server, the battle handler and receivers, the tutorial scene with the program's ports,
// the bridge and the real libHalvex.so in rules mode, and the guide rows of the game's scripts. A player
// completes each shown step from the Lua side, buying a hero where the step asks for one, until the
// tutorial ends and the program is back in a lobby world.
#include "app/UIGameClient.h"
#include "battle/GuideBattleScene.h"
#include "battle/SimulateServer.h"
#include "battle/actors/MonsterCollection.h"
#include "common/LibraryBattleFixture.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

struct Tutorial {
    int battleType;
    int firstStep, lastStep;
    std::set<int> buySteps;   // steps whose text asks the player to buy a hero
    std::set<int> waitSteps;  // completed steps that wait for the lane to be cleared
    bool endsInLobby;         // tutorials 1 and 2 leave for the lobby themselves
};

class GuideBattleLibraryTest : public Testing::LibraryBattleFixture, public ::testing::WithParamInterface<Tutorial> {
protected:
    GuideBattleLibraryTest() {
        // The game's own guide rows.
        std::ifstream file(QUOR_SOURCE_DIR "/content/lua/core/GuideMgr.lua");
        const std::string rows((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(rows.empty());
        EXPECT_TRUE(UI::LuaManager::Instance()->lua()->DoString(rows));
    }
};

// The step id of a "CmdBattleGuideStep(id,...)" line, or none.
std::optional<int> StepOf(const std::string& line) {
    static const std::string prefix = "CmdBattleGuideStep(";
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    return std::atoi(line.c_str() + prefix.size());
}

TEST_P(GuideBattleLibraryTest, IsPlayedFromItsStarterToItsLastStepAndBackToTheLobby) {
    const Tutorial& t = GetParam();
    Testing::LogCapture log;
    Lua("UI.UIGameClient.StartGuideBattle(" + std::to_string(t.battleType) + ")");
    auto* scene = dynamic_cast<Quor::GuideBattleScene*>(World()->CurrGame);
    ASSERT_NE(scene, nullptr) << "the tutorial scene is the battle world's game mode";

    std::vector<int> shown;
    int pending = -1;     // the numbered step on screen, -1 for none
    bool notice = false;  // a step -1 notice on screen over no numbered step
    int extraBuys = 0;
    bool complete = false;
    int ran = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < deadline && ran < 40000) {
        // A fast headless loop: 50 ms of game time per frame.
        Frame(0.05f);
        ++ran;
        for (std::string& line : TakeSent()) {
            if (const auto step = StepOf(line)) {
                shown.push_back(*step);
                if (*step >= 0) pending = *step;
                if (*step < 0 && pending < 0) notice = true;
            }
            // With its winner from the battle's end; without, from the tutorial's unload.
            if (line.rfind("CmdBattleGuideComplete(", 0) == 0 && line != "CmdBattleGuideComplete()") complete = true;
            sent.push_back(std::move(line));
        }
        if (World()->Context.worldType == Engine::WorldType::Lobby) break;
        if (complete) {
            // The end screen's way back.
            Lua("UI.UIGameClient.StartGuideUnloadBattle(" + std::to_string(t.battleType) + ")");
            continue;
        }
        if (notice && pending < 0) {
            // A notice over a waiting step: tapping it reports that step again, which resumes the battle.
            Lua("UI.UIGameClient.BattleGuideStepComplete(" + std::to_string(scene->StepId()) + ")");
            notice = false;
            continue;
        }
        // While a step waits for the lane to be cleared, the player keeps buying heroes.
        if (pending < 0 && !scene->Pause() && t.waitSteps.count(scene->StepId()) && ran % 40 == 0) {
            Lua("UI.UIGameClient.BuyBattleHero()");
            ++extraBuys;
            continue;
        }
        if (pending < 0) continue;
        // The player reads the step, does what it asks and taps on.
        if (t.buySteps.count(pending)) Lua("UI.UIGameClient.BuyBattleHero()");
        Lua("UI.UIGameClient.BattleGuideStepComplete(" + std::to_string(pending) + ")");
        pending = -1;
    }
    ASSERT_EQ(World()->Context.worldType, Engine::WorldType::Lobby)
        << "after " << ran << " frames, last step " << (shown.empty() ? 0 : shown.back());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), t.firstStep);
    // Every step of the tutorial was shown, in order (step -1 notices in between).
    std::vector<int> numbered;
    for (int s : shown)
        if (s >= 0) numbered.push_back(s);
    std::vector<int> expected;
    for (int s = t.firstStep; s <= t.lastStep; ++s) expected.push_back(s);
    EXPECT_EQ(numbered, expected);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), static_cast<long>(t.buySteps.size()) + extraBuys)
        << "one notice per buy";
    EXPECT_EQ(complete, !t.endsInLobby) << "tutorial 3 ends by winning the battle";
    EXPECT_EQ(Quor::SimulateServer::Instance(), nullptr) << "the server goes with the battle link";
    EXPECT_FALSE(log.Has(Host::LogType::Error, "process cmd error"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "InitBattleWorld failed"));
}

INSTANTIATE_TEST_SUITE_P(Tutorials, GuideBattleLibraryTest,
                         ::testing::Values(Tutorial{4, 1, 14, {2, 3, 7}, {13}, true},
                                           Tutorial{5, 15, 35, {16, 17, 18}, {34}, true},
                                           Tutorial{7, 36, 67, {37, 38, 53, 54, 55}, {59, 66}, false}),
                         [](const ::testing::TestParamInfo<Tutorial>& p) {
                             return "Tutorial" + std::to_string(p.index + 1);
                         });

}  // namespace
