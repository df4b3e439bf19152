// The network system's connections outlive a clean-up that runs inside their own tick, as a kick
// from the lobby does when it restarts the game: freed only once no tick of theirs runs.
#include "net/NetSystem.h"

#include "common/EngineFrame.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "engine/world/WorldContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

// A lobby link that cleans the whole game up from inside its first tick, then goes on using itself.
class RestartingLink : public NetDriver::Connection {
public:
    ~RestartingLink() override { g_events.push_back("freed"); }
    void Tick(float dt) override {
        NetDriver::Connection::Tick(dt);
        if (restarted_) return;
        restarted_ = true;
        Engine::GameInstance::Instance()->Cleanup();
        g_events.push_back(IsDisposed() ? "disposed in its tick" : "still running");
        ++ticks;  // its own state is still there to touch
    }

private:
    bool restarted_ = false;
};
const bool kRestartingLink = NetDriver::Connection::RegisterClass(
    "Test.RestartingLink", [] { return std::unique_ptr<NetDriver::Connection>(new RestartingLink()); });

class NetSystemTest : public Testing::EngineFrame {};

TEST_F(NetSystemTest, ACleanUpInsideAConnectionsTickFreesItAfterwards) {
    ASSERT_TRUE(kRestartingLink);
    g_events.clear();
    Engine::WorldContext context = Engine::WorldContext::DefaultContext().Clone();
    context.settings.lobbyConnectionClass = "Test.RestartingLink";
    auto* game = Engine::GameInstance::Instance();
    game->LoadMap(context);
    ASSERT_NE(game->GetWorld()->NetSystem->LobbyConnection(), nullptr);
    game->Tick();
    EXPECT_EQ(game->GetWorld(), nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"disposed in its tick"}));
    // The end of the frame frees the retired world, its network system and the link.
    game->PostFrameTick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"disposed in its tick", "freed"}));
}

}  // namespace
