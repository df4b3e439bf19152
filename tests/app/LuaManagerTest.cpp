// The Lua start: the script bundles found through the resolver (installed copies win, the folder by
// pointer width), the launch order, each failure's lines, the held command function's state guard,
// and the game's own packed scripts answering every command the program sends.
#include "app/LuaManager.h"

#include "app/ResourceManager.h"
#include "app/UIGameClient.h"
#include "app/UIHelper.h"
#include "app/VersionManager.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "common/ScriptBundles.h"
#include "common/TestOutput.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/Application.h"
#include "host/Device.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using LuaBind::LuaValue;

// Gives each test an empty packaged folder of its own under the data folder, so a test sees only
// the scripts it writes. The client is a member and is therefore built before the constructor body
// chooses that folder; scripts are loaded later, in Start or StartLoading.
class LuaManagerTest : public Testing::EngineFrame {
protected:
    LuaManagerTest() {
        packaged = dataDir / "packaged";
        UsePackaged(packaged.string());
    }
    // The resolver keeps its folders from its first use: it starts anew on these.
    static void UsePackaged(const std::string& folder) {
        // The path is set before the version manager is dropped, so that the one created next
        // picks it up. HasInstance is asked first to avoid creating a manager merely to dispose
        // it.
        Host::Application::SetStreamingAssetsPath(folder);
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
        Engine::VersionManager::ReleaseDisposed();
    }
    // Installed scripts win over packaged ones, so a copy left in the persistent folder would be
    // loaded by the next test. The pointer width is static and goes back to the real one of this
    // build, 64 where a pointer has 8 bytes.
    ~LuaManagerTest() override {
        std::filesystem::remove_all(
            std::filesystem::path(Engine::VersionManager::Instance()->persistentDataVersionPath()) / "android");
        UI::LuaManager::pointerBits = static_cast<int>(sizeof(void*) * 8);
    }
    // A global that was never set reads as empty text, which the tests use to show that something
    // did not run.
    static std::string Text(const char* path) { return UI::LuaManager::Lua()->GetValue(path).ToText(); }
    // The client's start first, then the sequence's, as the start-up adds them.
    void Start() { UI::UIClientMono::StartUp(Act<>(&order, &Order::Sequence)); }
    // Stands in for the start-up sequence's own callback. It notes whether the client was
    // initialised at the moment it ran, so one entry proves both the order and the number of
    // calls.
    struct Order {
        std::vector<std::string> calls;
        void Sequence() { calls.push_back(UI::UIClient::Instance->initialised() ? "after client" : "before client"); }
    } order;
    std::filesystem::path packaged;
    // Lives as long as the test, since commands are sent through it and the start initialises it.
    UI::UIGameClient client;
};

// The installed copy is written only in the third round, so the first two can find nothing but
// packaged scripts. The third has both lua64 folders in place and must read the installed one.
TEST_F(LuaManagerTest, InstalledScriptsWinAndTheFolderFollowsThePointerWidth) {
    Testing::WriteScriptFolder(packaged, "lua64", {{"main.bundle", {{"Main.lua", "where = 'packaged64'"}}}});
    Testing::WriteScriptFolder(packaged, "lua32", {{"main.bundle", {{"Main.lua", "where = 'packaged32'"}}}});
    for (const auto& [bits, installed, expected] : std::vector<std::tuple<int, bool, const char*>>{
             {64, false, "packaged64"}, {32, false, "packaged32"}, {64, true, "installed64"}}) {
        if (installed)
            Testing::WriteScriptFolder(Engine::VersionManager::Instance()->persistentDataVersionPath(), "lua64",
                                       {{"main.bundle", {{"Main.lua", "where = 'installed64'"}}}});
        // Set before StartLoading, which picks lua64 or lua32 by it. This lets one build test both
        // folders.
        UI::LuaManager::pointerBits = bits;
        UI::LuaManager::Instance()->StartLoading();
        EXPECT_TRUE(UI::LuaManager::Instance()->launched()) << expected;
        EXPECT_EQ(Text("where"), expected);
        // The search list holds the bundle's name without its extension: main.bundle becomes main.
        EXPECT_EQ(UI::LuaManager::Lua()->SearchBundleNames(), std::vector<std::string>{"main"});
        // Without a new manager the next round would meet one that has already launched, and
        // 'where' would keep its old value.
        UI::LuaManager::Instance()->Dispose();
        UI::LuaManager::ReleaseDisposed();
    }
}

// The scripts count with (inits or 0) + 1, so a second run would show up as "2" and a missing one
// as empty text. The name 'ui.Count' in require must lead to ui/Count.lua inside the bundle.
TEST_F(LuaManagerTest, LaunchRunsMainInitThenTheCallbacksOnceClientFirst) {
    Testing::WriteScriptBundles(packaged,
                                {{"main.bundle",
                                  {{"Main.lua",
                                    "require 'ui.Count' Main = { Init = function() inits = (inits or 0) + 1 end,"
                                    " Start = function() starts = (starts or 0) + 1 end }"},
                                   {"ui/Count.lua", "counted = true"}}}});
    Start();
    UI::LuaManager::Instance()->Launch();  // a second launch runs nothing again
    EXPECT_EQ(Text("inits"), "1");
    EXPECT_EQ(Text("starts"), "1");
    EXPECT_EQ(Text("counted"), "");  // booleans have no text
    EXPECT_TRUE(UI::LuaManager::Lua()->GetValue("counted").AsBoolean());
    // Exactly one entry: the sequence's callback ran once, after the client was initialised, and
    // the second Launch didn't repeat it.
    EXPECT_EQ(order.calls, std::vector<std::string>{"after client"});
}

TEST_F(LuaManagerTest, EachLoadFailureIsLoggedAndNeverLaunches) {
    // One way for loading to go wrong: write builds the folder that causes it, and line is the
    // error expected for that stage.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> write;
        const char* line;
    };
    // The cases go one stage further each time: no manifest bundle at all, a readable bundle that
    // holds only an asset called "other", and a good manifest whose main.bundle can't be loaded.
    const Case cases[] = {
        {"no manifest", [](const std::filesystem::path&) {}, "Load Manifest bundle fail: android/lua64/lua64"},
        {"manifest without its asset",
         [](const std::filesystem::path& root) {
             Host::BundleWriter w;
             w.Add("other", Host::AssetType::Text, "x");
             Testing::WriteBytes(root / "android/lua64/lua64", w.Finish());
         },
         "Load Manifest fail: android/lua64/lua64"},
        {"broken bundle",
         [](const std::filesystem::path& root) {
             Testing::WriteScriptFolder(root, "lua64", {{"main.bundle", {{"Main.lua", "x = 1"}}}}, "main.bundle");
         },
         "Load bundle fail: main.bundle  "},
    };
    for (const Case& c : cases) {
        // Starts each case from no folder at all, so files of the case before can't let loading
        // get further than intended. For the first case this is the whole setup.
        std::filesystem::remove_all(packaged);
        c.write(packaged);
        Testing::LogCapture logs;
        bool failed = false;
        bool* flag = &failed;
        // Must be added before Start, because loading fails within that call and there would be
        // nobody left to tell. The handler points at a local of this round, which is why the
        // manager is disposed before the round ends.
        UI::LuaManager::Instance()->OnLoadFailed.Combine(Act<>::Bind(flag, [flag] { *flag = true; }));
        Start();
        EXPECT_FALSE(UI::LuaManager::Instance()->launched()) << c.what;
        EXPECT_TRUE(failed) << c.what;
        // The list isn't cleared between the cases, so a launch in an earlier one would be caught
        // here as well.
        EXPECT_TRUE(order.calls.empty()) << c.what;
        // Two errors are expected: the one of the stage that failed and the general one that
        // loading as a whole has failed.
        EXPECT_TRUE(logs.Has(Host::LogType::Error, c.line)) << c.what;
        EXPECT_TRUE(logs.Has(Host::LogType::Error, "OnLoadLuaBundlesFail Fail. ")) << c.what;
        UI::LuaManager::Instance()->Dispose();
        UI::LuaManager::ReleaseDisposed();
    }
}

// With no bundle to wait for, the launch can't depend on a last bundle arriving. It also has to
// cope with there being no Main table, and the callback still runs once.
TEST_F(LuaManagerTest, AManifestListingNoBundlesLaunchesAtOnce) {
    Testing::WriteScriptBundles(packaged, {});
    Start();
    EXPECT_TRUE(UI::LuaManager::Instance()->launched());
    EXPECT_EQ(order.calls.size(), 1u);
}

TEST_F(LuaManagerTest, CommandsAreDroppedBeforeStartAndAfterARestartClosedTheState) {
    Testing::LogCapture logs;
    // The manager has not started, so there is no function to hand the command to. The caller gets
    // false and a plain log line, and the command isn't kept for later.
    EXPECT_FALSE(client.SendCommand("CmdStartLogin"));  // before Main.Start
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "SendCommand CmdStartLogin dropped"));
    // UIManager comes into being only inside Main.Start, so the client can't find the command
    // function before the scripts have started.
    Testing::WriteScriptBundles(
        packaged,
        {{"main.bundle",
          {{"Main.lua", "Main = { Start = function() UIManager = { Command = function(n) got = n end } end }"}}}});
    Start();
    EXPECT_TRUE(client.SendCommand("CmdStartLogin"));
    EXPECT_EQ(Text("got"), "CmdStartLogin");
    // A restart: the old state closes, a new one runs; the old held function must not reach it.
    UI::LuaManager::Instance()->Dispose();
    UI::LuaManager::ReleaseDisposed();
    // The new state has a Command function too, and it would leave a mark in 'got' if it were
    // reached. The false result and the empty text together show that the client doesn't switch to
    // the new state by itself; it needs another start.
    UI::LuaManager::Instance()->lua()->DoString("UIManager = { Command = function(n) got = 'new ' .. n end }");
    EXPECT_FALSE(client.SendCommand("CmdStartLobby"));
    EXPECT_EQ(Text("got"), "");
    // A disposed client refuses commands in the same way and doesn't fail.
    client.Dispose();
    EXPECT_FALSE(client.SendCommand("CmdStartLobby"));
}

// The packed game scripts, as the build installs them beside the test programs.
class GameScriptsTest : public LuaManagerTest {
protected:
    // The base constructor has already chosen the empty folder, so the real one is set over it
    // here. The resource manifest and the built-in root must be ready before StartUp, because that
    // runs the game scripts, whose screens need their UI packages. No callback is passed, as these
    // tests don't watch the launch order.
    GameScriptsTest() {
        UsePackaged(QUOR_TEST_PACKAGED_DIR);
        // The screens' UI packages come from the packaged UI bundles, as in the program.
        Engine::GameInstance::Instance()->ResourceManager()->InitManifest();
        Gui::UIPackage::builtinRoot = std::string(QUOR_TEST_PACKAGED_DIR) + "/Resources";
        UI::UIClientMono::StartUp({});
    }
    // The root and the loaded packages are shared by the whole process, so the next test would
    // otherwise begin with this one's screens. Widgets go first, then the packages they came from.
    ~GameScriptsTest() override {
        Gui::GRoot::inst().Reset();
        Gui::UIPackage::RemoveAllPackages();
    }
    // Clicks the widget at the path of a screen's view the way a release inside it does.
    void Click(const std::string& screen, const std::string& path) {
        // The event goes straight to the widget's id, so neither its position nor whether it is
        // covered matters. A wrong path gives nil, and the GetId call on it is a Lua error.
        Lua("local w = UIManager.screens." + screen + ".root:GetChildByPath('" + path +
            "')"
            " Gui.Dispatch(w:GetId(), 'onClick')");
    }
    void Picture(const char* file) {
        // Making the device throws on a machine without GL. The picture is then skipped with a
        // printed note and the rest of the test still counts.
        std::unique_ptr<Host::Device> device;
        try {
            device = Host::Device::CreateForRun(true, 1080, 1920);
        } catch (const std::exception& e) {
            std::printf("no GL picture: %s\n", e.what());
            return;
        }
        Gui::GRoot::inst().SetWindowSize(1080, 1920);
        device->Clear({0, 0, 0, 1});
        Gui::GRoot::inst().Render(*device);
        EXPECT_TRUE(Host::Screenshot::Capture(*device, (Testing::OutputFolder() / file).string()));
        // Something other than black covers most of the picture: the screen's background drew.
        int lit = 0;
        const auto pixels = device->ReadPixels({0, 0, 1080, 1920});
        // A pixel counts as lit when its three channels add up to more than 20: (10, 10, 10) does
        // with 30, (5, 5, 5) doesn't with 15. At 1080 by 1920 there are 2073600 pixels, so more
        // than 1036800 must be lit.
        for (const auto& p : pixels) lit += p.r + p.g + p.b > 20;
        EXPECT_GT(lit, static_cast<int>(pixels.size()) / 2) << file;
    }
    LuaValue Eval(const std::string& expression) {
        // The check matters because a failed expression would leave Result at the value of the
        // previous one.
        EXPECT_TRUE(UI::LuaManager::Lua()->DoString("Result = " + expression));
        return UI::LuaManager::Lua()->GetValue("Result");
    }
};

// All commands go to the same state, so the order of the table is part of the test. The loading
// screen is shown before it is ended, and the SDK login comes before the logout that clears it. A
// new case belongs after the ones whose screen it needs.
TEST_F(GameScriptsTest, EverySentCommandReachesItsHandler) {
    ASSERT_TRUE(UI::LuaManager::Instance()->launched());
    using V = std::vector<LuaValue>;
    struct Case {
        const char* name;
        V args;
        const char* check;  // a Lua expression that is true once the handler ran
    };
    // C++ vectors arrive as Lua lists counted from 1, which is why {1001, 1003} is checked at
    // heroes[2] for 1003. The callback in CmdReconnectFail must arrive as a Lua function.
    const Case cases[] = {
        {"CmdStartLogin", {}, "UIManager.current == 'Login'"},
        {"CmdStartLobby", {}, "UIManager.current == 'Lobby'"},
        {"CmdDestroyUI", {LuaValue("Lobby")}, "UIManager.current == nil and UIManager.destroyedTag == 'Lobby'"},
        {"CmdStartUnloadBattle", {}, "UIManager.current == 'Loading'"},
        {"CmdLoginHandShakeComplete", {}, "UIManager.screens.Login.handshaken"},
        {"CmdPMCommand", {LuaValue("add gold")}, "UIManager.pmLines[1] == 'add gold'"},
        {"CmdPushBeKicked", {}, "UIManager.screens.ReconnectDialog.kind == 'kicked'"},
        {"CmdRunLobby", {}, "UIManager.current == 'Lobby'"},
        {"CmdStartMeleeBattle", {}, "UIManager.screens.BattleHud.mode == 'melee'"},
        {"CmdStartPvpBattle", {}, "UIManager.screens.BattleHud.mode == 'pvp'"},
        {"CmdStartLoading", {}, "UIManager.screens.Loading.visible"},
        {"CmdShowBattleLoadingProgress", {LuaValue(0.5)}, "UIManager.screens.Loading.progress == 0.5"},
        {"CmdEndLoading", {}, "not UIManager.screens.Loading.visible"},
        {"CmdBattleHeros",
         {LuaValue(std::vector<int>{1001, 1003}), LuaValue(std::vector<int>{7}), LuaValue(true)},
         "UIManager.screens.BattleHud.heroes.self.heroes[2] == 1003"},
        {"CmdBossSpriteText",
         {LuaValue("img"), LuaValue("txt")},
         "UIManager.screens.BattleHud.bossObjects.text == 'txt'"},
        {"CmdSetBossInfo", {LuaValue(9)}, "UIManager.screens.BattleHud.bossId == 9"},
        {"CmdShowBossGenerateTime", {LuaValue(30)}, "UIManager.screens.BattleHud.bossTime[1] == 30"},
        {"CmdDisplayBossCd", {}, "UIManager.screens.BattleHud.bossCdShown"},
        {"CmdShowBattleLife", {LuaValue(3), LuaValue(false)}, "UIManager.screens.BattleHud.life.enemy == 3"},
        {"CmdShowRandomBoss", {LuaValue(4), LuaValue(5)}, "UIManager.screens.BattleHud.randomBoss.boss == 5"},
        {"CmdPveWave", {LuaValue(6)}, "UIManager.screens.BattleHud.wave == 6"},
        {"CmdMeleeMonsterEnergy", {LuaValue(7), LuaValue(8)}, "UIManager.screens.BattleHud.meleeEnergy.trigger == 8"},
        {"CmdMeleeSwitchStyle", {LuaValue(26)}, "UIManager.screens.BattleHud.alive == 26"},
        {"CmdMeleeKill", {LuaValue(2)}, "UIManager.screens.BattleHud.kills[1] == 2"},
        {"CmdTargetTypeChange", {LuaValue(2)}, "UIManager.screens.BattleHud.pattern == 2"},
        {"CmdRefreshTalentCdTime",
         {LuaValue(1), LuaValue(2.5), LuaValue(10.0)},
         "UIManager.screens.BattleHud.talentCd[1].cd == 10"},
        {"CmdRefreshHeroCount", {LuaValue(std::vector<int>{1, 0, 2})}, "UIManager.screens.BattleHud.heroCount[3] == 2"},
        {"CmdRefreshPublicCdTime", {LuaValue(1.0), LuaValue(4.0)}, "UIManager.screens.BattleHud.publicCd.cd == 4"},
        {"CmdRefreshBuyHeroEnergy", {LuaValue(50), LuaValue(20)}, "UIManager.screens.BattleHud.buyCost == 20"},
        {"CmdRefreshLaunchTalentEnergy",
         {LuaValue(60), LuaValue(std::vector<int>{10, 30})},
         "UIManager.screens.BattleHud.talentCosts[2] == 30 and UIManager.screens.BattleHud.energy == 60"},
        {"CmdGetSuperSkillEffect", {LuaValue(true)}, "UIManager.screens.BattleHud.superEffects[true] == 1"},
        {"CmdBattleGuideStep", {LuaValue(3)}, "UIManager.screens.BattleHud.guideStep.step == 3"},
        {"CmdSecondBattleGuide", {LuaValue(1)}, "UIManager.screens.BattleHud.secondGuide == 1"},
        {"CmdBattlePause", {LuaValue(true)}, "UIManager.screens.BattleHud.paused == true"},
        {"CmdReceiveExpression",
         {LuaValue(false), LuaValue(12u)},
         "UIManager.screens.BattleHud.expressions[1].id == 12"},
        {"CmdBattleEnd", {LuaValue(1000)}, "UIManager.screens.BattleEnd.battleType == 1000"},
        {"CmdBattleGuideComplete",
         {LuaValue(1)},
         "UIManager.screens.BattleEnd.guideWinner == 1 and UIManager.screens.BattleEnd.guide"},
        {"CmdInSecondBattle", {}, "UIManager.secondBattleHints == false"},
        {"CmdReconnect",
         {LuaValue(0), LuaValue(true), LuaValue(2), LuaValue(5)},
         "UIManager.screens.ReconnectDialog.attempt == 2 and UIManager.screens.ReconnectDialog.visible"},
        {"CmdReconnectFail",
         {LuaValue(1), LuaValue::OfCallback([] {})},
         "type(UIManager.screens.ReconnectDialog.retry) == 'function'"},
        {"CmdSpineAnimationComplete", {LuaValue("win")}, "UIManager.lastAnimation == 'win'"},
        {"CmdSDKInitSuccess", {LuaValue(true)}, "UIManager.screens.Login.sdkReady == true"},
        {"CmdSDKLoginSuccess", {LuaValue("{}")}, "UIManager.screens.Login.sdkLogin == '{}'"},
        {"CmdSDKLogoutSuccess", {}, "UIManager.screens.Login.sdkLogin == nil"},
    };
    std::vector<std::string> covered;
    for (const Case& c : cases) {
        // A fresh capture per command, so that an error is charged to the command that caused it.
        Testing::LogCapture logs;
        EXPECT_TRUE(client.SendCommand(c.name, c.args)) << c.name;
        EXPECT_TRUE(Eval(c.check).AsBoolean()) << c.name << ": " << c.check;
        // The login request finds no lobby link here: that one error is the program's, not the handler's.
        const bool sendsToLobby = std::string(c.name) == "CmdLoginHandShakeComplete";
        // A handler that throws or logs an error would fail here even if its check held. The
        // handshake is the one command with an expected error, and the next line makes sure it is
        // that error.
        EXPECT_EQ(logs.Count(Host::LogType::Error), sendsToLobby ? 1 : 0) << c.name;
        EXPECT_EQ(logs.Has(Host::LogType::Error, "no lobby connection"), sendsToLobby) << c.name;
        covered.push_back(c.name);
    }
    // A name must be either in the table above or in NeverSent, but not in both and not in
    // neither. A command added to CommandNames therefore fails this test until it gets a case or
    // is listed as never sent.
    for (std::string_view name : UI::UIHelper::CommandNames) {
        const bool never = std::find(UI::UIHelper::NeverSent.begin(), UI::UIHelper::NeverSent.end(), name) !=
                           UI::UIHelper::NeverSent.end();
        EXPECT_NE(std::find(covered.begin(), covered.end(), name) != covered.end(), never) << name;
    }
    Testing::LogCapture logs;
    client.SendCommand("CmdNoSuchThing");
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "unknown command CmdNoSuchThing"));
}

TEST_F(GameScriptsTest, TheTablesTheProgramReadsAnswerAsItExpects) {
    const auto servers = UI::LuaManager::Lua()->GetTable("LoginController.serverValues");
    ASSERT_TRUE(servers);
    // Lua lists count from 1, so this is the first server.
    EXPECT_EQ(servers->Get(1).AsTable().Get("host").ToText(), "127.0.0.1");
    // The lobby's answer to the login (route 101) fills the player's data.
    UI::LuaManager::Lua()->DoString("UIManager.OnNetMsg(101, '{\"code\": 200, \"chief\": {\"uid\": 4021}}')");
    EXPECT_EQ(UI::LuaManager::Lua()->GetValue("UserDataMgr.data.chief.uid").ToText(), "4021");
    // A match push (route 3001) without its battle server starts nothing and keeps the room "none".
    {
        Testing::LogCapture logs;
        UI::LuaManager::Lua()->DoString("UIManager.OnNetMsg(3001, '{\"roomId\": 88}')");
        EXPECT_TRUE(logs.Has(Host::LogType::Error, "match push without room or battle server"));
        EXPECT_EQ(UI::LuaManager::Lua()->GetValue("RoomDataMgr.curRoomId").ToText(), "0");
    }
    // The length operator applies to the whole expression after it, so this is the number of
    // entries in guide 1's list. An empty list would let the tutorial lookup pass while offering
    // nothing.
    for (const char* item : {"Event", "SelfInfo", "AiInfo"})
        EXPECT_GT(Eval(std::string("#GuideMgr:findGuideTable(1).") + item).AsInteger(), 0) << item;
    // "CmdInSecondBattle" reads back false unless the scripts answer true.
    bool answer = true;
    // Starts as true so that the final check also proves the callback ran: if it were never
    // called, the value would still be true.
    UI::UIHelper::CallLuaFunc(UI::UIHelper::CmdInSecondBattle, [&answer](std::span<const LuaValue> r) {
        answer = !r.empty() && r[0].type() == LuaValue::Type::Boolean && r[0].AsBoolean();
    });
    EXPECT_FALSE(answer);
}

TEST_F(GameScriptsTest, LoginAndLobbyScreensShowTheirWidgetsAndAnswerClicks) {
    ASSERT_TRUE(UI::LuaManager::Instance()->launched());
    EXPECT_EQ(Gui::UIConfig::globalModalWaiting, "ui://0anhreylw9di22");
    // Stays open for the whole test, so the later searches see errors from the clicks too. The
    // count of zero is therefore checked right after the login screen opens, before the click that
    // is expected to log one.
    Testing::LogCapture logs;
    ASSERT_TRUE(client.SendCommand("CmdStartLogin"));
    EXPECT_EQ(logs.Count(Host::LogType::Error), 0);
    EXPECT_TRUE(Eval("UIManager.screens.Login.root:IsVisible()").AsBoolean());
    // One row for each server, compared with the scripts' own table so that adding a server
    // doesn't break the test.
    EXPECT_EQ(Eval("UIManager.screens.Login.root:GetChild('serverList'):NumChildren()").AsInteger(),
              Eval("#LoginController.serverValues").AsInteger());
    EXPECT_EQ(Eval("UIManager.screens.Login.root:GetChild('serverList'):GetChildAt(0):GetText()").AsString(),
              "Local lobby");
    EXPECT_EQ(Eval("UIManager.screens.Login.root:GetChild('serverText'):GetText()").AsString(), "127.0.0.1:9100");
    Picture("login.png");
    // The second server chosen, then the start connects to it (no lobby link here: logged).
    Lua("local list = UIManager.screens.Login.root:GetChild('serverList')"
        " Gui.Dispatch(list:GetId(), 'onClickItem', list:GetChildAt(1):GetId())");
    // The scripts count servers from 1 and the list counts its children from 0, so the click on
    // child 1 selects server 2.
    EXPECT_EQ(Eval("UIManager.screens.Login.selected").AsInteger(), 2);
    EXPECT_TRUE(Eval("UIManager.screens.Login.root:GetChild('serverList'):GetChildAt(1):IsSelected()").AsBoolean());
    Click("Login", "startBtn");
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "LobbyConnectionSwitch: no lobby connection"));

    // The lobby after the login answer: the player's name, and matching shown on the state page.
    UI::UIGameClient::OnLobbyNetMsg(101, R"({"chief": {"uid": 4021, "name": "Ada"}})");
    // The answer to the login alone switches the screens; no command is sent for it. The login
    // view is hidden, not removed, since its root can still be asked.
    EXPECT_EQ(Eval("UIManager.current").AsString(), "Lobby");
    EXPECT_FALSE(Eval("UIManager.screens.Login.root:IsVisible()").AsBoolean());
    EXPECT_EQ(Eval("UIManager.screens.Lobby.root:GetChild('nameText'):GetText()").AsString(), "Ada");
    EXPECT_EQ(Eval("UIManager.screens.Lobby.root:GetController('state'):GetSelectedPage()").AsString(), "idle");
    Click("Lobby", "pvpBtn");
    EXPECT_EQ(Eval("UIManager.screens.Lobby.matching").AsString(), "pvp");
    // The state page is what changes the look of the screen, so it is checked besides the matching
    // field. Cancelling has to bring it back to idle.
    EXPECT_EQ(Eval("UIManager.screens.Lobby.root:GetController('state'):GetSelectedPage()").AsString(), "matching");
    Picture("lobby.png");
    Click("Lobby", "cancelBtn");
    EXPECT_EQ(Eval("UIManager.screens.Lobby.root:GetController('state'):GetSelectedPage()").AsString(), "idle");
}

TEST_F(GameScriptsTest, BattleScreensWriteWhatTheCommandsSay) {
    using V = std::vector<LuaValue>;
    // Opens the battle screen the following commands write to. ASSERT is used because the text
    // checks mean nothing if a command was refused.
    ASSERT_TRUE(client.SendCommand("CmdStartPvpBattle"));
    ASSERT_TRUE(client.SendCommand("CmdRefreshBuyHeroEnergy", V{LuaValue(50), LuaValue(20)}));
    ASSERT_TRUE(
        client.SendCommand("CmdRefreshLaunchTalentEnergy", V{LuaValue(60), LuaValue(std::vector<int>{10, 30})}));
    ASSERT_TRUE(client.SendCommand("CmdShowBattleLife", V{LuaValue(4), LuaValue(true)}));
    // The flag tells whose life it is: true for the own side, false for the enemy. Zero has to be
    // written like any other number, giving "enemy 0".
    ASSERT_TRUE(client.SendCommand("CmdShowBattleLife", V{LuaValue(0), LuaValue(false)}));
    EXPECT_EQ(Eval("UIManager.screens.BattleHud.root:GetChild('energyText'):GetText()").AsString(), "energy 60");
    EXPECT_EQ(Eval("UIManager.screens.BattleHud.root:GetChild('buyBtn'):GetText()").AsString(), "buy 20");
    // The talent widgets count from 0, so talent1 shows the second cost of {10, 30}.
    EXPECT_EQ(Eval("UIManager.screens.BattleHud.root:GetChild('talent1'):GetText()").AsString(), "30");
    EXPECT_EQ(Eval("UIManager.screens.BattleHud.root:GetChild('enemyLifeText'):GetText()").AsString(), "enemy 0");
    // The buy button with no battle: logged by the program, nothing sent.
    Testing::LogCapture logs;
    Click("BattleHud", "buyBtn");
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "BuyBattleHero: no battle"));

    ASSERT_TRUE(client.SendCommand("CmdBattleEnd", V{LuaValue(1)}));
    // Ending the battle hides its screen and opens the result, where a battle type of 1 leads to
    // the win page.
    EXPECT_FALSE(Eval("UIManager.screens.BattleHud.root:IsVisible()").AsBoolean());
    EXPECT_EQ(Eval("UIManager.screens.BattleEnd.root:GetController('result'):GetSelectedPage()").AsString(), "win");

    // The lobby's reconnect tells the attempt alone, the battle's the attempt of its limit.
    const std::string tip = "UIManager.screens.ReconnectDialog.root:GetChild('tipText'):GetText()";
    // Sent without the fourth value, so there is no limit to show and the text is "reconnecting
    // 2". With 3 and 4 below it becomes "reconnecting 3/4".
    ASSERT_TRUE(client.SendCommand("CmdReconnect", V{LuaValue(0), LuaValue(true), LuaValue(2)}));
    EXPECT_EQ(Eval(tip).AsString(), "reconnecting 2");
    ASSERT_TRUE(client.SendCommand("CmdReconnect", V{LuaValue(1), LuaValue(true), LuaValue(3), LuaValue(4)}));
    EXPECT_EQ(Eval(tip).AsString(), "reconnecting 3/4");
    ASSERT_TRUE(client.SendCommand("CmdReconnectFail", V{LuaValue(1), LuaValue::OfCallback([] {})}));
    // The retry button appears once the failure command has handed over a function for it to call.
    EXPECT_TRUE(Eval("UIManager.screens.ReconnectDialog.root:GetChild('retryBtn'):IsVisible()").AsBoolean());
    ASSERT_TRUE(client.SendCommand("CmdStartLoading"));
    ASSERT_TRUE(client.SendCommand("CmdShowBattleLoadingProgress", V{LuaValue(40.0)}));
    // The progress is already in percent: 40.0 sets the bar to 40 and is written as "40%", with no
    // decimals.
    EXPECT_EQ(Eval("UIManager.screens.Loading.root:GetChild('textProgress'):GetText()").AsString(), "40%");
    EXPECT_DOUBLE_EQ(Eval("UIManager.screens.Loading.root:GetChild('progressBar'):GetValue()").AsNumber(), 40.0);
}

TEST_F(GameScriptsTest, ATutorialStepShowsItsHintUntilItIsDoneAndTheNextBattleForgetsIt) {
    using V = std::vector<LuaValue>;
    const std::string hint = "UIManager.screens.BattleHud.root:GetChild('guideText'):GetText()";
    ASSERT_TRUE(client.SendCommand("CmdStartPvpBattle"));
    // A step number and the hint expected on screen for it. An empty text stands for a step that
    // has none, and it must also replace the hint of the step before.
    struct Case {
        int step;
        const char* shown;
    };
    // A buy step, the first step, the notice after a buy or merge, a step without a hint.
    for (const Case& c :
         {Case{2, "点击购买英雄"}, Case{1, "欢迎来到战场！点击继续"}, Case{-1, "做得好！点击继续"}, Case{99, ""}}) {
        // The order is that of a tutorial in play: the battle pauses, then the step is told.
        // Releasing the pause is what marks the step as done.
        ASSERT_TRUE(client.SendCommand("CmdBattlePause", V{LuaValue(true)}));
        ASSERT_TRUE(client.SendCommand("CmdBattleGuideStep", V{LuaValue(c.step), LuaValue(std::vector<int>{})}));
        EXPECT_EQ(Eval(hint).AsString(), c.shown) << c.step;
        // Done: the battle plays on, the hint goes; the step stays known until the next one.
        ASSERT_TRUE(client.SendCommand("CmdBattlePause", V{LuaValue(false)}));
        // The text goes with the pause, while guideStep keeps its number. A change that clears
        // both together would break the next check.
        EXPECT_EQ(Eval(hint).AsString(), "") << c.step;
        EXPECT_EQ(Eval("UIManager.screens.BattleHud.guideStep.step").AsNumber(), c.step);
    }
    // Leaves step 3 open on purpose, with the battle still paused, and starts another battle. The
    // new one must drop both the remembered step and its text, or a hint from the old battle would
    // stay on screen.
    ASSERT_TRUE(client.SendCommand("CmdBattlePause", V{LuaValue(true)}));
    ASSERT_TRUE(client.SendCommand("CmdBattleGuideStep", V{LuaValue(3), LuaValue(std::vector<int>{})}));
    ASSERT_TRUE(client.SendCommand("CmdStartPvpBattle"));
    EXPECT_TRUE(Eval("UIManager.screens.BattleHud.guideStep == nil").AsBoolean());
    EXPECT_EQ(Eval(hint).AsString(), "");
}

}  // namespace
