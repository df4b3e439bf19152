// The scenes between a battle and the lobby: the Lua UI hears of the start at once and of the end
// once, when the release of unused resources reports 1, and never after the scene has gone.
#include "app/UnloadBattleScene.h"

#include "app/ResourceManager.h"
#include "app/UIGameClient.h"
#include "common/EngineFrame.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using UI::UIGameClient;

class UnloadBattleSceneTest : public Testing::EngineFrame {
protected:
    UnloadBattleSceneTest() {
        Lua("sent = '' UIManager = { Command = function(name, ...) sent = sent .. name .. ';' end }");
        client.StartUp();
        // The asset managers that release unused bundles over the following frames.
        Engine::GameInstance::Instance()->ResourceManager()->InitManifest();
    }
    std::string Sent() const { return UI::LuaManager::Instance()->lua()->GetValue("sent").ToText(); }
    static UnloadBattleScene* Scene() {
        return dynamic_cast<UnloadBattleScene*>(Engine::GameInstance::Instance()->GetWorld()->CurrGame);
    }
    // Frames until `what` has been sent (bounded), then five more.
    void RunUntilSent(const std::string& what) {
        for (int i = 0; i < 120 && Sent().find(what) == std::string::npos; ++i) loop->Step(1);
        loop->Step(5);
    }

    UIGameClient client;
};

TEST_F(UnloadBattleSceneTest, CompletesOnceWhenTheReleaseReachesOne) {
    struct Case {
        void (*start)();
        const char* done;
    };
    const Case cases[] = {{[] { UIGameClient::StartUnloadBattle(); }, "CmdRunLobby;"},
                          {[] { UIGameClient::StartGuideUnloadBattle(1); }, "CmdBattleGuideComplete;"}};
    for (const Case& c : cases) {
        Lua("sent = ''");
        c.start();
        UnloadBattleScene* scene = Scene();
        ASSERT_NE(scene, nullptr) << c.done;
        // The release's first report (0) came at once and sent nothing; nor does a later low value.
        EXPECT_EQ(Sent(), "CmdDestroyUI;CmdStartUnloadBattle;") << c.done;
        scene->OnUnloadProgress(0.5f);
        EXPECT_FALSE(scene->Completed()) << c.done;
        RunUntilSent(c.done);
        EXPECT_EQ(Sent(), std::string("CmdDestroyUI;CmdStartUnloadBattle;") + c.done) << c.done;
        EXPECT_TRUE(scene->Completed()) << c.done;
        scene->OnUnloadProgress(1);
        scene->OnUnloadProgress(2);
        EXPECT_EQ(Sent(), std::string("CmdDestroyUI;CmdStartUnloadBattle;") + c.done) << c.done;
    }
}

TEST_F(UnloadBattleSceneTest, AReleaseEndingAfterTheSceneWentReachesNobody) {
    UIGameClient::StartUnloadBattle();
    UIGameClient::StartLobby("lobby.example", 7001);
    Lua("sent = ''");
    // Well past the release's end, and past the end of the frame that frees the old world.
    for (int i = 0; i < 60; ++i) loop->Step(1);
    EXPECT_EQ(Sent(), "");
}

}  // namespace
