/*
 * Drives the launcher from start-up to the login world and on through restarts, pause and quit, in
 * a frame loop that the tests step by hand. The server list is the Lua table
 * LoginController.serverValues, which the fixture puts both into the running Lua state and into a
 * packaged script bundle. The tests launch, step until a world exists and then read host and port
 * from its URL. Log lines serve as the record of what ran and how often, so a capture must exist
 * before the steps it counts.
 */
#include "engine/EngineLauncher.h"

#include "app/LaunchSequence.h"
#include "app/ResourceManager.h"
#include "app/UIGameClient.h"
#include "app/VersionManager.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "common/ScriptBundles.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/LocalDataManager.h"
#include "engine/Localization.h"
#include "engine/SystemAdapter.h"
#include "gui/UIPackage.h"
#include "host/GameObject.h"
#include "host/PlayerPrefs.h"
#include "host/Screen.h"
#include "net/Connection.h"
#include "net/NetSystem.h"
#include "net/codec/LobbyMsg.h"
#include "net/lobby/LobbyMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Server = Engine::EngineLauncher::ServerEntry;

class EngineLauncherTest : public Testing::EngineFrame {
protected:
    EngineLauncherTest() {
        // The second port is a string on purpose: '1002' has to be read as the number 1002.
        const char* servers =
            "LoginController = { serverValues = { {host = 'alpha', port = 1001}, {host = 'beta', port = '1002'} } }";
        Lua(servers);
        // Each Lua start (a restart makes a new state) runs these scripts.
        Testing::WriteScriptBundles(dataDir / "packaged", {{"main.bundle", {{"Main.lua", servers}}}});
        Host::Application::SetStreamingAssetsPath((dataDir / "packaged").string());
    }
    // Adds the launcher to a game object, so that the frame loop drives the whole start-up. Tests
    // that only need the choice of server build a launcher on the stack and call StartWorld
    // themselves.
    Engine::EngineLauncher* Launch() {
        auto* go = Host::GameObject::Create("EngineLauncher");
        return go->AddComponent<Engine::EngineLauncher>();
    }
    // Frames until the login world exists (bounded).
    void RunUntilWorld() {
        // After 20 frames it gives up, so a start-up that never reaches a world fails a check
        // instead of hanging. It also returns at once while a world exists; after ReStartUp it
        // works only because the old world is already gone.
        for (int i = 0; i < 20 && !Engine::GameInstance::Instance()->GetWorld(); ++i) loop->Step(1);
    }
    int StartWorldCount(const Testing::LogCapture& logs) const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const auto& t : logs.Texts(Host::LogType::Log))
            if (t.rfind("StartWorld:", 0) == 0) ++n;
        return n;
    }
    // Valid only while a world exists, since the pointer is not checked.
    std::string Host_() const { return Engine::GameInstance::Instance()->GetWorld()->Context.fURL.host; }
};

TEST_F(EngineLauncherTest, ServerIndexSelectsTheServer) {
    struct Case {
        int index;
        const char* host;
    };
    // The index counts from 0. Indexes 2 and 99 lie past the two entries and -1 before them, so
    // all three fall back to the first server.
    for (const Case& c : {Case{0, "alpha"}, Case{1, "beta"}, Case{2, "alpha"}, Case{99, "alpha"}, Case{-1, "alpha"}}) {
        Host::PlayerPrefs::SetInt("serverIndex", c.index);
        // The launcher is new for each case but the game instance is shared, so StartWorld has to
        // replace the world left by the case before.
        Engine::EngineLauncher launcher;
        launcher.StartWorld();
        ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
        const auto& url = Engine::GameInstance::Instance()->GetWorld()->Context.fURL;
        EXPECT_EQ(url.host, c.host) << c.index;
        EXPECT_EQ(url.port, std::string(c.host) == "alpha" ? 1001 : 1002);
        EXPECT_EQ(url.gameType, "LoginScene");
        EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld()->Context.worldType, Engine::WorldType::Lobby);
        EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld()->Context.netMode, Engine::NetMode::NM_SERVER);
    }
}

TEST_F(EngineLauncherTest, MalformedEntriesAreSkippedForTheFirstWellFormedOne) {
    // Only the last entry is usable. The others are, in order: not a table, without a port, a port
    // that is no number, a fraction, a port above 65535, without a host, and a negative port.
    Lua("LoginController.serverValues = { 'text', {host = 'a'}, {host = 'b', port = 'x'}, {host = 'c', port = 3.5},"
        " {host = 'd', port = 70000}, {port = 5}, {host = 'e', port = '-4'}, {host = 'ok', port = '4000'} }");
    // Index 2 points at host b, whose port is 'x'. The choice then goes to the first usable entry
    // wherever it stands, here the eighth.
    Host::PlayerPrefs::SetInt("serverIndex", 2);
    Engine::EngineLauncher launcher;
    launcher.StartWorld();
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    EXPECT_EQ(Host_(), "ok");
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld()->Context.fURL.port, 4000);
}

TEST_F(EngineLauncherTest, NoUsableServerLogsAndStaysInTheLoginScene) {
    // Three ways to have no server: an empty list, a list with only an unusable entry, and no
    // LoginController at all.
    for (const char* code : {"LoginController.serverValues = {}", "LoginController.serverValues = { {host = 'a'} }",
                             "LoginController = nil"}) {
        Lua(code);
        // A new capture for each case, so a message from an earlier case cannot satisfy the check.
        Testing::LogCapture logs;
        Engine::EngineLauncher launcher;
        launcher.StartWorld();
        EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld(), nullptr) << code;
        EXPECT_TRUE(logs.Has(Host::LogType::Error, "no usable server")) << code;
    }
}

TEST(EngineLauncherSelectTest, SelectServer) {
    // Unusable entries stay in the list as empty slots, so that indexes still match the positions
    // in the Lua list. Index 2 gives c; index 0 hits the empty slot, and 3 and -5 lie outside, so
    // these give b, the first filled one.
    const std::vector<std::optional<Server>> servers = {std::nullopt, Server{"b", 2}, Server{"c", 3}};
    EXPECT_EQ(Engine::EngineLauncher::SelectServer(servers, 2)->host, "c");
    EXPECT_EQ(Engine::EngineLauncher::SelectServer(servers, 0)->host, "b");
    EXPECT_EQ(Engine::EngineLauncher::SelectServer(servers, 3)->host, "b");
    EXPECT_EQ(Engine::EngineLauncher::SelectServer(servers, -5)->host, "b");
    EXPECT_FALSE(Engine::EngineLauncher::SelectServer({}, 0).has_value());
}

TEST_F(EngineLauncherTest, StartUpRunsOverFramesAndStartsTheLoginWorldOnce) {
    Testing::LogCapture logs;
    Engine::EngineLauncher* launcher = Launch();
    EXPECT_EQ(Engine::EngineLauncher::Instance, launcher);
    EXPECT_TRUE(launcher->gameObject()->survivesSceneLoad());
    // Adding the component only begins the start-up; the world comes some frames later.
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    RunUntilWorld();
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    EXPECT_EQ(Host_(), "alpha");
    // Extra frames give a wrongly repeated StartWorld the chance to show up in the count.
    loop->Step(5);
    EXPECT_EQ(StartWorldCount(logs), 1);
    // Ticked every frame: the lobby connection counts the game instance's ticks.
    const int ticks = Engine::GameInstance::Instance()->GetWorld()->NetSystem->LobbyConnection()->ticks;
    loop->Step(3);
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld()->NetSystem->LobbyConnection()->ticks, ticks + 3);
}

// Records the restart actions in the order they are called. First and Second also note the host of
// the world at that moment, so an entry shows whether the new world was already there. The actions
// refer to this object, so it has to live until they have run.
struct ActionLog {
    std::vector<std::string> entries;
    void First() { entries.push_back("first after " + Where()); }
    void Second() { entries.push_back("second after " + Where()); }
    void Early() { entries.push_back("early"); }
    static std::string Where() {
        auto* w = Engine::GameInstance::Instance()->GetWorld();
        return w ? w->Context.fURL.host : "no world";
    }
};

TEST_F(EngineLauncherTest, RestartActionsRunOnceAfterStartWorldAndNeverOnTheFirstStart) {
    Testing::LogCapture logs;
    ActionLog actions;
    Engine::EngineLauncher* launcher = Launch();
    launcher->m_restartAction.Combine(Act<>(&actions, &ActionLog::Early));  // waits for a restart
    RunUntilWorld();
    loop->Step(2);
    EXPECT_TRUE(actions.entries.empty());
    EXPECT_EQ(Host_(), "alpha");

    // A hot update installs new scripts; the restart's new Lua state runs them.
    Testing::WriteScriptBundles(
        Engine::VersionManager::Instance()->persistentDataVersionPath(),
        {{"main.bundle", {{"Main.lua", "LoginController = { serverValues = { {host = 'gamma', port = 2001} } }"}}}});
    launcher->ReStartUp(Act<>(&actions, &ActionLog::First));
    // ReStartUp removes the world before it returns, without waiting for a frame.
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld(), nullptr);  // the clean-up ran at once
    EXPECT_TRUE(launcher->Restarting());
    loop->Step(1);
    launcher->ReStartUp(Act<>(&actions, &ActionLog::Second));  // during the restart: only appended
    // An empty action during a restart must neither add an entry nor drop those that wait.
    launcher->ReStartUp(nullptr);
    RunUntilWorld();
    loop->Step(10);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    EXPECT_EQ(Host_(), "gamma");
    // The installed scripts must not reach the tests that follow.
    std::filesystem::remove_all(std::filesystem::path(Engine::VersionManager::Instance()->persistentDataVersionPath()) /
                                "android");
    // One start for the launch and one for the restart; the two ReStartUp calls made during the
    // restart began none of their own.
    EXPECT_EQ(StartWorldCount(logs), 2);
    // The actions run in the order they were added: Early before the restart, First with it,
    // Second during it. The host is gamma in both notes, so they ran after the new world existed,
    // and the installed script won over the packaged one, which lists alpha and beta.
    EXPECT_EQ(actions.entries, (std::vector<std::string>{"early", "first after gamma", "second after gamma"}));
    EXPECT_FALSE(launcher->Restarting());
    // The list is emptied once it has run; otherwise the next restart would repeat the old
    // actions.
    EXPECT_FALSE(launcher->m_restartAction);
}

TEST_F(EngineLauncherTest, AKickRestartsToTheServerTheLobbyLinkWasUsingOnce) {
    Testing::LogCapture logs;
    Engine::EngineLauncher* launcher = Launch();
    RunUntilWorld();
    ASSERT_EQ(Host_(), "alpha");
    // The login screen points the link at a server the new Lua state's list does not have.
    UI::UIGameClient::LobbyConnectionSwitch("delta", 4004);

    // The message is filled by hand and processed directly, so no server is needed. Whether a
    // reason is present is a flag of its own, so it is set along with the text.
    GameMsg::PushBeKickedRecv kick(GameMsg::LobbyMsg::PushBeKicked);
    kick.msg.Reason = "duplicate";
    kick.msg.hasReason = true;
    kick.Process();
    EXPECT_TRUE(launcher->Restarting());
    RunUntilWorld();
    loop->Step(2);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    // No server list contains delta, so this host can only have been carried over from the lobby
    // link.
    EXPECT_EQ(Host_(), "delta");
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld()->Context.fURL.port, 4004);
    // The URL says where the world was meant to connect, the connection which host and port it
    // really holds; both must name the same server.
    const NetDriver::Connection* lobby = Engine::GameInstance::Instance()->GetWorld()->NetSystem->LobbyConnection();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->host, "delta");
    EXPECT_EQ(lobby->port, 4004);
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "StartWorld: delta:4004"));

    // A restart of another kind starts from the list again.
    launcher->ReStartUp(nullptr);
    RunUntilWorld();
    loop->Step(2);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    // The remembered server serves one restart only. If it were kept, delta would appear here
    // again.
    EXPECT_EQ(Host_(), "alpha");
    // The launch, the kick and the plain restart give one start each.
    EXPECT_EQ(StartWorldCount(logs), 3);
}

TEST_F(EngineLauncherTest, RestartFromTheLuaUI) {
    Engine::EngineLauncher* launcher = Launch();
    RunUntilWorld();
    // This call is given no launcher, so it must find the running one itself; the check below asks
    // that same launcher.
    UI::UIGameClient::ReStartUp();
    EXPECT_TRUE(launcher->Restarting());
    RunUntilWorld();
    EXPECT_FALSE(launcher->Restarting());
}

TEST_F(EngineLauncherTest, PauseReachesTheLuaUIOnceItIsInitialised) {
    // Defined in the running Lua state before the launch. The first start keeps that state, so the
    // table is still there at the end; a restart would replace it.
    Lua("Main = { paused = {} } function Main.OnApplicationPause(p) table.insert(Main.paused, tostring(p)) end");
    loop->SetPaused(true);  // no UI client yet: nothing reaches Lua
    loop->SetPaused(false);
    Launch();
    RunUntilWorld();
    ASSERT_NE(LaunchSequence::Instance()->UIClient(), nullptr);
    EXPECT_TRUE(LaunchSequence::Instance()->UIClient()->initialised());
    loop->SetPaused(true);
    loop->SetPaused(false);
    auto* lua = UI::LuaManager::Instance()->lua();
    // Four pause changes were made, but only the two after the UI client was initialised arrive. A
    // length of 4 would mean that the early ones had been kept and delivered late.
    EXPECT_EQ(lua->GetValue("Main.paused").AsTable().Length(), 2);
    EXPECT_EQ(lua->GetValue("Main.paused").AsTable().Get(1).AsString(), "true");
    EXPECT_EQ(lua->GetValue("Main.paused").AsTable().Get(2).AsString(), "false");
}

TEST_F(EngineLauncherTest, QuitDisposesTheGameInstanceAndSavesTheSettings) {
    Launch();
    RunUntilWorld();
    // Puts a value into the local data, so that there is something to save on quit.
    Engine::GameInstance::Instance()->LocalDataManager()->AddLocalData("quitKey", "1");
    loop->Quit();
    // Quitting clears both singletons and the launcher's static pointer, so nothing that runs
    // later in the process finds an object of the ended game.
    EXPECT_FALSE(Engine::GameInstance::HasInstance());
    EXPECT_FALSE(LaunchSequence::HasInstance());
    EXPECT_EQ(Engine::EngineLauncher::Instance, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "Setting.ltr"));
}

TEST_F(EngineLauncherTest, RestartKeepsTheGameInstanceAndBringsANewViewAndLuaState) {
    Testing::LogCapture logs;
    Engine::EngineLauncher* launcher = Launch();
    RunUntilWorld();
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    const Engine::GameInstance* instance = Engine::GameInstance::Instance();
    // Kept for a comparison after the restart, which must not apply the system settings a second
    // time.
    const int settingsApplied = Engine::SystemAdapter::InitCount();
    EXPECT_EQ(Host::Screen::sleepTimeout(), Host::Screen::NeverSleep);
    // Lua states are told apart by generation and not by address, because a new state may be
    // allocated where the old one stood.
    const std::uint64_t firstLua = UI::LuaManager::Instance()->lua()->generation();
    EXPECT_EQ(LaunchSequence::Instance()->LoadingView(), nullptr);  // gone once all steps are done

    launcher->ReStartUp(nullptr);
    EXPECT_NE(LaunchSequence::Instance()->LoadingView(), nullptr);  // the restart shows its own
    RunUntilWorld();
    loop->Step(2);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    // The same object as before: a restart takes the world away but keeps the game instance that
    // holds it.
    EXPECT_EQ(Engine::GameInstance::Instance(), instance);
    EXPECT_EQ(Engine::SystemAdapter::InitCount(), settingsApplied);
    EXPECT_EQ(LaunchSequence::Instance()->LoadingView(), nullptr);
    EXPECT_NE(UI::LuaManager::Instance()->lua()->generation(), firstLua);
    // Each run announces its steps, in order.
    std::vector<std::string> steps;
    // The prefix "EngineLauncherRes TipStep: " is 27 characters long, so substr(27) leaves just
    // the step name. If the text changes, the number has to change with it.
    for (const auto& t : logs.Texts(Host::LogType::Warning))
        if (t.rfind("EngineLauncherRes TipStep: ", 0) == 0) steps.push_back(t.substr(27));
    const std::vector<std::string> run = {"Decompress File", "Update Resource", "Init Lua",
                                          "Load Language",   "Load CommonRes",  "All Step Done"};
    // The launch and the restart each pass through all six steps, so the expected list is the run
    // twice, one after the other.
    std::vector<std::string> twice = run;
    twice.insert(twice.end(), run.begin(), run.end());
    EXPECT_EQ(steps, twice);
    EXPECT_EQ(StartWorldCount(logs), 2);
}

TEST_F(EngineLauncherTest, StrayEventsStartNothing) {
    Testing::LogCapture logs;
    Launch();
    // One frame in, the start-up has begun but there is no world yet, so the events below arrive
    // in the middle of the run.
    loop->Step(1);
    // 301 twice in the run: the run goes on once.
    Engine::EventDispatcher::Global().DispatchEvent(LaunchSequence::EVENT_UPDATE_DONE);
    Engine::EventDispatcher::Global().DispatchEvent(LaunchSequence::EVENT_UPDATE_DONE);
    RunUntilWorld();
    loop->Step(5);
    ASSERT_EQ(StartWorldCount(logs), 1);
    // After the run there is no loading view: 101 and 301 belong to nothing.
    const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
    Engine::EventDispatcher::Global().DispatchEvent(LaunchSequence::EVENT_ALL_STEP_DONE);
    Engine::EventDispatcher::Global().DispatchEvent(LaunchSequence::EVENT_UPDATE_DONE);
    loop->Step(5);
    EXPECT_EQ(StartWorldCount(logs), 1);
    // The same pointer as before the stray events. The count alone would not show a world that was
    // replaced without a log line.
    EXPECT_EQ(Engine::GameInstance::Instance()->GetWorld(), world);
    int done = 0;
    // Adds 1 for each line that equals the whole text, and 0 for the others.
    for (const auto& t : logs.Texts(Host::LogType::Warning)) done += t == "EngineLauncherRes TipStep: All Step Done";
    EXPECT_EQ(done, 1);
}

TEST_F(EngineLauncherTest, LanguageStringsComeFromTheirBundleOrStayAsTheyAre) {
    Engine::Localization::SetLanguage("en");
    Testing::LogCapture logs;
    Launch();
    RunUntilWorld();
    // No bundle for the language: a warning, and the start-up goes on to the login world.
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "OnLoadUILang Error langen."));
    // The login scene starts while the common resources still load.
    ASSERT_NE(Engine::ResourceManager::Instance, nullptr);
    EXPECT_FALSE(Engine::ResourceManager::Instance->commonLoaded());

    const std::string strings = "<resources><string name='hello'>Hello</string></resources>";
    // For these two language values the strings set beforehand are dropped, which leaves the
    // built-in texts in force.
    for (const char* language : {"zh-Hans", ""}) {
        // Set again in each round, because the load in the round before has cleared them.
        ASSERT_TRUE(Gui::UIPackage::SetStringsSource(strings));
        Testing::LogCapture quiet;
        LaunchSequence::LoadUILanguage(language);
        // The built-in texts, and no bundle asked for.
        EXPECT_EQ(Gui::UIPackage::GetString("hello"), nullptr) << language;
        EXPECT_TRUE(quiet.Texts(Host::LogType::Warning).empty()) << language;
        EXPECT_TRUE(quiet.Texts(Host::LogType::Error).empty()) << language;
    }
    ASSERT_TRUE(Gui::UIPackage::SetStringsSource(strings));
    LaunchSequence::LoadUILanguage("fr");
    ASSERT_NE(Gui::UIPackage::GetString("hello"), nullptr);  // a missing bundle keeps what was there
    EXPECT_EQ(*Gui::UIPackage::GetString("hello"), "Hello");
    // The strings are static state of UIPackage, so "hello" is removed before other tests run.
    Gui::UIPackage::ClearStrings();
}

}  // namespace
