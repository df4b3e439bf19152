// The second battle's hints: made only when Lua says so, once per battle, telling the Lua UI of the first
// wave boss announcement only, and gone with the scene.
#include "battle/CheckSecondGuide.h"

#include "battle/BattleSceneFixture.h"
#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

namespace {

void Flag(int flag) {
    Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, flag);
}

class CheckSecondGuideTest : public Testing::BattleSceneFixture {};

TEST_F(CheckSecondGuideTest, TheFirstWaveBossIsToldOnceAndOnlyInASecondBattle) {
    for (const bool second : {false, true}) {
        journal.clear();
        ports.luaAnswer = second;
        Open(1);
        LoadUntilWaitDone();
        scene->StartBattle(false);
        ASSERT_EQ(scene->HasSecondGuide(), second);
        Testing::LogCapture log;
        for (int flag : {2001, 2002, 1001, 2000, 2000}) Flag(flag);
        EXPECT_EQ(Lines("lua.CmdSecondBattleGuide"),
                  second ? std::vector<std::string>{"lua.CmdSecondBattleGuide 1"} : std::vector<std::string>{});
        EXPECT_EQ(log.Has(Host::LogType::Log, "指引操作:AppearBoss"), second);
        if (second) {
            // A reconnect's start keeps the one watcher and its memory.
            Quor::CheckSecondGuide* watcher = scene->SecondGuide();
            scene->ResetWhenPaused();
            scene->StartBattle(true);
            EXPECT_EQ(scene->SecondGuide(), watcher);
            Flag(2000);
            EXPECT_EQ(Lines("lua.CmdSecondBattleGuide").size(), 1u);
        }
        scene->Dispose();
        EXPECT_FALSE(scene->HasSecondGuide());
        const std::size_t from = journal.size();
        Flag(2000);
        EXPECT_TRUE(Lines("lua.CmdSecondBattleGuide", from).empty());
        scene.reset();
    }
}

}  // namespace
