// Recorded commands: applied in their frame, in posting order, and again when the frame is re-run.
#include "engine/battleworld/CommandCollection.h"

#include "engine/battleworld/BaseCommand.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PickInfo {
    int idUser = 0;
    int heroTypeIndex = 0;
    std::string ToString() const { return std::to_string(idUser) + "/" + std::to_string(heroTypeIndex); }
};

// Global because the collection builds the commands itself in Get, which leaves a test no place to
// hand them a sink. SetUp clears it so that no test sees the entries of another.
std::vector<std::string> g_applied;

class PickCommand : public Engine::BaseCommand<PickInfo> {
protected:
    void OnProcess(int frameRate, const PickInfo& info) override {
        g_applied.push_back("pick " + std::to_string(frameRate) + " " + info.ToString());
    }
};
// Takes the same info type as PickCommand, so only the class itself can tell the two apart in Get.
class CastCommand : public Engine::BaseCommand<PickInfo> {
protected:
    void OnProcess(int frameRate, const PickInfo& info) override {
        g_applied.push_back("cast " + std::to_string(frameRate) + " " + info.ToString());
    }
};

class CommandCollectionTest : public testing::Test {
protected:
    void SetUp() override { g_applied.clear(); }
    Engine::CommandCollection cmds;
};

}  // namespace

TEST_F(CommandCollectionTest, GetMakesOneCommandPerExactClassInOrderOfFirstUse) {
    CastCommand* cast = cmds.Get<CastCommand>();
    PickCommand* pick = cmds.Get<PickCommand>();
    EXPECT_EQ(cmds.Get<CastCommand>(), cast);
    EXPECT_NE(static_cast<void*>(pick), static_cast<void*>(cast));
    EXPECT_EQ(cmds.Count(), 2);
    // Pick is posted first, yet cast must run first: the order of the first Get calls decides
    // between commands, and posting order counts only within one command.
    pick->Post(3, {1, 2});
    cast->Post(3, {1, 4});
    cmds.Execute(3);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"cast 3 1/4", "pick 3 1/2"}));
}

TEST_F(CommandCollectionTest, InfosApplyInPostingOrderOnlyInTheirFrame) {
    auto* pick = cmds.Get<PickCommand>();
    pick->Post(5, {1, 1});
    pick->Post(5, {2, 2});
    pick->Post(6, {3, 3});
    cmds.Execute(4);
    EXPECT_TRUE(g_applied.empty());
    cmds.Execute(5);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"pick 5 1/1", "pick 5 2/2"}));
    cmds.Execute(5);  // a re-run applies them again
    EXPECT_EQ(g_applied.size(), 4u);
    cmds.Clear(5);  // forgets nothing
    cmds.Execute(6);
    EXPECT_EQ(g_applied.back(), "pick 6 3/3");
}

TEST_F(CommandCollectionTest, PostAtTheCurrentFrameAppliesAtOnce) {
    Engine::BattleEntity world(2);
    // The commands are never handed this world, yet Post compares against its frame. No Execute
    // runs here: the info for frame 8 is applied inside Post, while those for 9 and 7 leave no
    // entry.
    world.SetFrameRate(8);
    auto* pick = cmds.Get<PickCommand>();
    pick->Post(8, {1, 1});
    pick->Post(9, {2, 2});
    pick->Post(7, {3, 3});
    EXPECT_EQ(g_applied, (std::vector<std::string>{"pick 8 1/1"}));
}

TEST_F(CommandCollectionTest, TextFormNamesTheClassAndItsHistory) {
    cmds.Get<PickCommand>()->Post(3, {1, 2});
    // Never posted to, so its line in the collection's text ends in an empty snapshot.
    cmds.Get<CastCommand>();
    EXPECT_EQ(cmds.Get<PickCommand>()->ToString(), "Command:PickCommand,Snapshot:frameRate:3,value:[1/2]");
    EXPECT_EQ(cmds.ToString(), "Command:PickCommand,Snapshot:frameRate:3,value:[1/2]\nCommand:CastCommand,Snapshot:\n");
}

TEST_F(CommandCollectionTest, DisposeDropsTheListAndStopsExecution) {
    cmds.Get<PickCommand>()->Post(1, {1, 1});
    cmds.Dispose();
    // The info posted for frame 1 is gone with the list. After Dispose, Get returns null instead
    // of making a new command, so a caller can no longer chain Post onto it.
    cmds.Execute(1);
    EXPECT_TRUE(g_applied.empty());
    EXPECT_EQ(cmds.Count(), 0);
    EXPECT_EQ(cmds.Get<PickCommand>(), nullptr);
}
