// The debug console: what each command line does in each kind of world, the byte formats, and the
// hooks into the log viewer.
#include "app/PMManager.h"

#include "app/UIGameClient.h"
#include "battle/BattleScene.h"
#include "battle/ports/BattleScenePorts.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleLogger.h"
#include "engine/battleworld/CmdLogger.h"
#include "engine/world/World.h"
#include "host/Application.h"
#include "imgui/LogViewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Engine::WorldType;
using UI::UIGameClient;

// Types lines into the debug console in each kind of world and compares what comes out: a world
// change, a message on the battle link, a Lua command or an opened battle log layer. The fixture
// starts the client, gives the console a recording link and puts a Lua stub in place of UIManager,
// so effects are read back from two records, link.sent and the Lua global sent. Both must be
// emptied after a world is set up and before the line runs. The pointer here makes the linker need
// the definition of SetDefaultPorts, and volatile keeps the reference from being optimized away.
void (*volatile const kLinkTheScenes)(const Quor::BattleScenePorts&) = &Quor::BaseBattleScene::SetDefaultPorts;

// What the console sent on the battle link: "talk <id>" and "pm <words>".
class SentLink : public Quor::IBattleLink {
public:
    // Calls that matter to the tests are recorded as text in call order; the connection calls with
    // empty bodies leave no trace.
    void SendRateDone() override { sent.push_back("rate done"); }
    void Disconnect() override {}
    void ActiveClose() override {}
    void StartHeartbeat() override {}
    void StartUnloadBattle() override {}
    void SendSurrender() override { sent.push_back("surrender"); }
    void SendExpression(int expressionId) override { sent.push_back("talk " + std::to_string(expressionId)); }
    void SelectAttackPattern(int, int) override { sent.push_back("pattern"); }
    // The words are copied, because a string_view need not stay valid after the call.
    void SendBattlePM(std::string_view words) override { sent.push_back("pm " + std::string(words)); }
    std::vector<std::string> sent;
};

// The console is a singleton that outlives each test, while the link belongs to the fixture. It is
// therefore lent in the constructor and withdrawn in the destructor, which runs before the members
// are destroyed.
class PMManagerTest : public Testing::EngineFrame {
protected:
    PMManagerTest() {
        EXPECT_NE(kLinkTheScenes, nullptr);
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        // Each command is appended as name(arg,arg); so Command('CmdPMCommand', 'gold 100') leaves
        // "CmdPMCommand(gold 100);". table.concat takes only strings and numbers, so another kind
        // of argument raises a Lua error here.
        Lua("sent = '' UIManager = { Command = function(name, ...)"
            "  local args = {...} sent = sent .. name .. '(' .. table.concat(args, ',') .. ');' end }");
        client.StartUp();
        PMManager::Instance()->SetBattleLink(&link);
        // Layer files left by an earlier run are removed; a folder that does not exist is no error
        // for remove_all.
        std::filesystem::remove_all(Engine::CmdLogger::outputDir());
    }
    ~PMManagerTest() override { PMManager::Instance()->SetBattleLink(nullptr); }
    std::string Sent() const { return UI::LuaManager::Instance()->lua()->GetValue("sent").ToText(); }
    // HasInstance is asked first, so looking at the world does not touch Instance() when there is
    // none. Null stands for both no game instance and no world.
    static const Engine::World* World() {
        return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->GetWorld() : nullptr;
    }

    UIGameClient client;
    SentLink link;
};

TEST_F(PMManagerTest, EachLineDoesWhatItsWorldMakesOfIt) {
    enum class In { NoWorld, Lobby, Battle, Direct };
    struct Case {
        In world;
        const char* line;
        // Afterwards: the world type and battle type (-1: the world is unchanged, -2: the direct battle
        // started), the link's messages,
        // the Lua commands, and the battle layer files open.
        int worldType;
        // Read only when worldType is zero or more; in rows with -1 or -2 the value has no effect.
        int battleType;
        std::vector<std::string> sent;
        // Compared as a prefix, so further commands may follow the expected one.
        const char* lua;
        bool heroLog;
        bool monsterLog;
    };
    // The rows run in order in one process. They show that command words are case-sensitive
    // ("PWLAX" is passed on to Lua) while layer names are not ("Hero MONSTER" opens both), and
    // that an emoji without a readable number sends 0.
    const Case cases[] = {
        {In::Lobby, "pwlax", static_cast<int>(WorldType::Battle), 4, {}, "CmdDestroyUI();", false, false},
        {In::Lobby, "pwlax now", static_cast<int>(WorldType::Battle), 4, {}, "CmdDestroyUI();", false, false},
        // The direct battle finds no server here and falls back to the lobby: its starter is seen by the
        // server it connects to.
        {In::Lobby, "dirbattle", -2, 0, {}, "CmdDestroyUI();", false, false},
        {In::Lobby, "PWLAX", -1, -1, {}, "CmdPMCommand(PWLAX);", false, false},
        {In::Lobby, "gold 100", -1, -1, {}, "CmdPMCommand(gold 100);", false, false},
        {In::Lobby, "emoji 5", -1, -1, {}, "CmdPMCommand(emoji 5);", false, false},
        {In::Battle, "emoji 5", -1, -1, {"talk 5"}, "", false, false},
        {In::Battle, "emoji5", -1, -1, {"talk 0"}, "", false, false},
        {In::Battle, "emoji x", -1, -1, {"talk 0"}, "", false, false},
        {In::Battle, "emoji emoji 12", -1, -1, {"talk 12"}, "", false, false},
        {In::Battle, "addhero 3001", -1, -1, {"pm addhero 3001"}, "", false, false},
        {In::Battle, "pwlax", -1, -1, {"pm pwlax"}, "", false, false},
        {In::Battle, "Emoji 5", -1, -1, {"pm Emoji 5"}, "", false, false},
        {In::Direct, "emoji 5", -1, -1, {}, "", false, false},
        {In::Direct, "battlelog hero", -1, -1, {}, "", false, false},
        {In::Direct, "addhero 1", -1, -1, {}, "", false, false},
        // The layer files stay open once opened: the lines that open none come first.
        {In::Battle, "battlelog", -1, -1, {}, "", false, false},
        {In::Battle, "battlelog  monster  other", -1, -1, {}, "", false, true},
        {In::Battle, "battlelog Hero MONSTER", -1, -1, {}, "", true, true},
        {In::NoWorld, "pwlax", -1, -1, {}, "", false, false},
        {In::NoWorld, "emoji 5", -1, -1, {}, "", false, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.line) + " in world " + std::to_string(static_cast<int>(c.world));
        switch (c.world) {
            case In::NoWorld:
                // With no game instance there is nothing to dispose of, and asking for one could
                // create it.
                if (Engine::GameInstance::HasInstance()) Engine::GameInstance::Instance()->Dispose();
                break;
            case In::Lobby: UIGameClient::StartLobby("lobby.example", 7001); break;
            case In::Battle:
                UIGameClient::StartLobby("lobby.example", 7001);
                UIGameClient::StartGuideBattle(2);
                break;
            case In::Direct: {
                // A direct battle world without its server: the scene is left out, so the world stays.
                Engine::WorldContext direct = Engine::WorldContext::DefaultContext().Clone();
                // The change is made on a clone, which is then moved into LoadMap, so the default
                // context is not edited for later rows.
                direct.worldType = WorldType::Battle_Direct;
                Engine::GameInstance::Instance()->LoadMap(std::move(direct));
                break;
            }
        }
        // Afterwards this pointer is only compared, never followed, since the console line may
        // destroy the world it points to.
        const Engine::World* before = World();
        ASSERT_EQ(before == nullptr, c.world == In::NoWorld) << what;
        // Emptied after the world is set up, so commands issued while it was loading do not count
        // as effects of the line.
        link.sent.clear();
        Lua("sent = ''");
        // Layer 2 is the hero log and layer 3 the monster log. Their state is taken before the
        // line because earlier rows may have opened them.
        const bool heroBefore = Engine::BattleLogger::IsLayerOpen(2);
        const bool monsterBefore = Engine::BattleLogger::IsLayerOpen(3);
        const Testing::LogCapture logs;
        PMManager::Instance()->OnProcessPm(c.line);
        // The connection warning must appear for the direct battle row and be absent in the
        // others.
        EXPECT_EQ(logs.Has(Host::LogType::Warning, "Connect 127.0.0.1 15105"), c.worldType == -2) << what;
        if (c.worldType == -2) {
            EXPECT_NE(World(), before) << what;
        } else if (c.worldType < 0) {
            EXPECT_EQ(World(), before) << what;
        } else {
            ASSERT_NE(World(), nullptr) << what;
            EXPECT_EQ(static_cast<int>(World()->Context.worldType), c.worldType) << what;
            EXPECT_EQ(World()->Context.fURL.battleType, c.battleType) << what;
        }
        EXPECT_EQ(link.sent, c.sent) << what;
        const std::string lua = Sent();
        // substr stops at the end of a shorter string, so missing output gives a mismatch and not
        // an exception.
        EXPECT_EQ(lua.substr(0, std::string(c.lua).size()), c.lua) << what;
        if (std::string(c.lua).empty()) {
            // An empty prefix matches anything, so these rows check separately that the line was
            // not passed on to Lua.
            EXPECT_EQ(lua.find("CmdPMCommand"), std::string::npos) << what;
        }
        // A layer is open if it was open before or this row opens it. After the "monster" row, the
        // last battlelog row starts with layer 3 open and adds layer 2.
        EXPECT_EQ(Engine::BattleLogger::IsLayerOpen(2), heroBefore || c.heroLog) << what;
        EXPECT_EQ(Engine::BattleLogger::IsLayerOpen(3), monsterBefore || c.monsterLog) << what;
    }
}

// The unit changes exactly at each power of 1024, before rounding. 1048575 bytes is still KB, and
// 1023.999 rounds to "1024.00 KB"; one byte more gives "1.00 MB".
TEST(PMManagerFormat, ByteCountsCarryTheirUnitAtEveryBoundary) {
    const struct {
        std::uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5ull * 1073741824 + 536870912, "5.50 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(PMManager::GetDisplayByteLengthString(c.size), c.text) << c.size;
}

TEST_F(PMManagerTest, TheViewerRunsLinesThroughTheConsoleAndShowsItsInformation) {
    // Without a viewer nothing is hooked and nothing fails.
    ASSERT_EQ(DebugGui::LogViewer::Find(), nullptr);
    // Init may be called again: this first call finds no viewer, and the one after Create attaches
    // the hooks.
    PMManager::Instance()->Init();
    DebugGui::LogViewer& viewer = DebugGui::LogViewer::Create();
    PMManager::Instance()->Init();
    UIGameClient::StartLobby("lobby.example", 7001);
    UIGameClient::StartGuideBattle(2);
    // In a battle world the line takes the same path as one given to OnProcessPm, so "emoji 7"
    // reaches the link as "talk 7".
    viewer.Submit("emoji 7");
    EXPECT_EQ(link.sent, (std::vector<std::string>{"talk 7"}));
    // The typed line is echoed in the viewer's list.
    bool echoed = false;
    for (const DebugGui::LogEntry& entry : viewer.VisibleLines()) echoed |= entry.text == "> emoji 7";
    EXPECT_TRUE(echoed);

    // The order counts: the first six entries are compared by position, and later ones need only a
    // value that is not empty.
    const auto info = viewer.ExtraInfo();
    std::vector<std::string> keys;
    for (const auto& [key, value] : info) {
        keys.push_back(key);
        EXPECT_FALSE(value.empty()) << key;
    }
    // Fatal, because the range of six keys and info[0] below would otherwise read past the end.
    ASSERT_GE(keys.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"Max Used Memory", PMManager::kLuaUsedKey, PMManager::kLuaReservedKey,
                                        "Used Heap Size", "Total Allocated Memory", "Total Reserved Memory"}));
    // The memory figures are real: the process has a peak size of some megabytes.
    EXPECT_NE(info[0].second.find(" MB"), std::string::npos) << info[0].second;
    // The viewer is global, and this test itself begins by requiring that none exists.
    DebugGui::LogViewer::Destroy();
}

}  // namespace
