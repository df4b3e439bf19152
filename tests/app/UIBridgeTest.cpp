// The rest of the bridge the Lua UI calls: UI packages added at once and on the asset worker, the
// effects handed to the effect player, the clipboard, the UUID, and the battle inputs with no battle.
#include "app/LuaManager.h"
#include "app/ResourceManager.h"
#include "app/UIEffects.h"
#include "app/UIGameClient.h"
#include "app/VersionManager.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "gui/GObject.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/AssetBundle.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using LuaBind::LuaValue;

// Runs scripts in the Lua state of the global LuaManager against the packaged UI bundles.
// Packages, root objects and the effect player are global too, so the destructor resets them for
// the next test.
class UIBridgeTest : public Testing::EngineFrame {
protected:
    // The packaged path must be set before InitManifest reads from it. A VersionManager left by an
    // earlier test is disposed and released first so that its state does not carry over.
    UIBridgeTest() {
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
        Engine::VersionManager::ReleaseDisposed();
        Engine::GameInstance::Instance()->ResourceManager()->InitManifest();
        lua = UI::LuaManager::Instance()->lua();
    }
    // The effect player is detached first, as it may point to a test's local object. The root is
    // emptied before the packages that its objects may come from are removed.
    ~UIBridgeTest() override {
        UI::UIEffects::Set(nullptr);
        Gui::GRoot::inst().Reset();
        Gui::UIPackage::RemoveAllPackages();
    }
    // Stores the value in the Lua global Result, so each call overwrites the last one and only the
    // first of several returned values is kept. If the expression raises an error the assignment
    // does not happen: the failure is recorded and the previous Result is returned.
    LuaValue Eval(const std::string& expression) {
        EXPECT_TRUE(lua->DoString("Result = " + expression)) << expression;
        return lua->GetValue("Result");
    }
    // Bundle files load on a worker thread: frames run until `done`, within a bound of real time.
    void RunUntil(const std::function<bool()>& done) {
        // Reaching the deadline is not reported here, so callers check their condition again after
        // the call.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            loop->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    UI::UIGameClient client;
    // Borrowed from the LuaManager, which the fixture does not own.
    LuaBind::LuaState* lua = nullptr;
};

TEST_F(UIBridgeTest, PackagesAreAddedOnceFromTheirBundlesAndRemovedByName) {
    Testing::LogCapture logs;
    Lua("UI.UIClient.Instance:AddPackageIfNot('Login') UI.UIClient.Instance:AddPackageIfNot('Login')");
    // The second add of the same name must pass silently, without a duplicate or an error.
    EXPECT_EQ(logs.Count(Host::LogType::Error), 0);
    EXPECT_TRUE(Eval("Gui.UIPackage.GetByName('Login')").AsBoolean());
    // The package's atlas came with it: its component draws sprites.
    ASSERT_NE(Gui::UIPackage::GetByName("Login"), nullptr);
    EXPECT_FALSE(Gui::UIPackage::GetByName("Login")->sprites().empty());
    Lua("UI.UIClient.Instance:RemovePackage('Login')");
    // A package that is not found comes back as a value that counts as false, so the same query
    // serves both before and after removal.
    EXPECT_FALSE(Eval("Gui.UIPackage.GetByName('Login')").AsBoolean());
    Lua("UI.UIClient.Instance:AddPackageIfNot('NoSuchPanel')");
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "AddPackageIfNot ab is null:NoSuchPanel"));
}

TEST_F(UIBridgeTest, AnAsyncAddHandsItsBundlesToThePackageAndConcurrentAddsAddOnce) {
    Testing::LogCapture logs;
    const auto opened = Host::AssetBundle::filesOpened();
    // Done is a Lua global so that the test can read it, and each callback adds one. Both adds run
    // in a single script, with no frame between them, so the second arrives while the first is
    // pending.
    Lua("Done = 0 local add = UI.UIClient.AddPackageAsyncIfNot "
        "add('Login', function() Done = Done + 1 end) add('Login', function() Done = Done + 1 end)");
    // Two requests for one name share a single pending entry, though both callbacks are still
    // owed.
    EXPECT_EQ(client.PendingPackageAdds(), 1u);
    RunUntil([&] { return lua->GetValue("Done").AsInteger() >= 2; });
    EXPECT_EQ(lua->GetValue("Done").AsInteger(), 2);
    // Measured against the count taken at the start, because the counter covers the whole process.
    EXPECT_EQ(Host::AssetBundle::filesOpened() - opened, 1u);
    EXPECT_EQ(logs.Count(Host::LogType::Error), 0);
    const Gui::UIPackage* package = Gui::UIPackage::GetByName("Login");
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->sprites().empty());
    // Added now, so a third add completes at once.
    Lua("UI.UIClient.AddPackageAsyncIfNot('Login', function() Done = Done + 1 end)");
    // No frame has run since the call, so the callback must have been made inside it.
    EXPECT_EQ(lua->GetValue("Done").AsInteger(), 3);
    EXPECT_EQ(client.PendingPackageAdds(), 0u);

    // A package with no bundle is logged and completes nothing.
    Lua("UI.UIClient.AddPackageAsyncIfNot('NoSuchPanel', function() Done = Done + 1 end)");
    // Waits on the pending count instead of Done, because the callback is never called for a
    // missing bundle. Done therefore stays at 3 below.
    RunUntil([&] { return client.PendingPackageAdds() == 0; });
    EXPECT_EQ(client.PendingPackageAdds(), 0u);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "AddPackageAsyncIfNot ab is null:NoSuchPanel"));
    EXPECT_EQ(lua->GetValue("Done").AsInteger(), 3);
    EXPECT_EQ(Gui::UIPackage::GetByName("NoSuchPanel"), nullptr);
}

// Turns each call into one line of text, so a test can compare the whole sequence, including order
// and flags, with a list of strings.
struct RecordingEffects : UI::IUIEffects {
    std::vector<std::string> calls;
    void PlaySpine(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) override {
        calls.push_back("spine " + holder.name + " " + url + " " + action + (loop ? " loop" : ""));
    }
    void PlayParticle(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& s,
                      const std::string& colour) override {
        // Each float takes at most 12 characters with %g, so three of them with two commas and the
        // terminator need 39 bytes. The format drops trailing zeros: 1.0 prints as 1.
        char scale[64];
        std::snprintf(scale, sizeof scale, "%g,%g,%g", s[0], s[1], s[2]);
        calls.push_back("particle " + holder.name + " " + url + " " + scale + " " + colour);
    }
    void StopParticle(Gui::GObject& holder, bool clear) override {
        calls.push_back("stop " + holder.name + (clear ? " clear" : ""));
    }
    void PlaySuperPoint(Gui::GObject&, Gui::GObject&, int, const std::string& path) override {
        calls.push_back("super " + path);
    }
};

TEST_F(UIBridgeTest, EffectsReachThePlayerAndAZeroScaleMeansOne) {
    RecordingEffects effects;
    UI::UIEffects::Set(&effects);
    // Hud, Holder and Super are globals because later steps use them after this script has ended,
    // while c is needed only here.
    Lua("UI.UIClient.Instance:AddPackageIfNot('Battle') "
        "Hud = Gui.UIPackage.CreateObject('Battle', 'Main') Holder = Hud:GetChild('effectHolder') "
        "local c = UI.UIGameClient.Instance "
        "c:PlayParticleEffect(Holder, 'fx/a', 0, 0, 0, '#ffffff') "
        "c:PlayParticleEffect(Holder, 'fx/b', 0, 2, 0, '#ff0000') "
        "c:PlayParticleEffect(Holder, 'fx/c', 0.5, 0.5, 0.5, '') "
        "c:StopParticleEffect(Holder, true) "
        "c:PlaySpineEffect(Holder, 'spine/win', 'idle', true) "
        "Super = c:PlaySuperSkillEffect(Holder, Hud, 1001, true)");
    // Only a scale of zero on all three axes is replaced by 1,1,1; 0,2,0 passes through unchanged.
    // An empty colour leaves a trailing space. Comparing the whole list also proves that the super
    // skill call recorded nothing.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{
                                 "particle effectHolder fx/a 1,1,1 #ffffff", "particle effectHolder fx/b 0,2,0 #ff0000",
                                 "particle effectHolder fx/c 0.5,0.5,0.5 ", "stop effectHolder clear",
                                 "spine effectHolder spine/win idle loop"}));
    // No battle, so no own summoner: 1 and no flight.
    EXPECT_EQ(lua->GetValue("Super").AsInteger(), 1);

    // The null player logs each kind once.
    UI::UIEffects::Set(nullptr);
    Testing::LogCapture logs;
    Lua("for i = 1, 3 do UI.UIGameClient.Instance:PlaySpineEffect(Holder, 'spine/x', 'a', false) end");
    // At most one, not exactly one, because this kind may already have been logged before the
    // capture began.
    EXPECT_LE(logs.Count(Host::LogType::Warning), 1);
}

TEST_F(UIBridgeTest, DeviceQueriesClipboardAndUuid) {
    Lua("UI.UIGameClient.Instance:InviteCodeCopy('QX-42') Code = UI.UIGameClient.Instance:InviteCodeParse()");
    EXPECT_EQ(lua->GetValue("Code").AsString(), "QX-42");
    Gui::GRoot::inst().SetWindowSize(540, 960);
    // With a window of 540 by 960 the safe area is expected to span the full height.
    EXPECT_DOUBLE_EQ(Eval("UI.UIGameClient.Instance:GetSafeAreaHeight()").AsNumber(), 960.0);
    std::set<std::string> seen;
    // regex_match must cover the whole string, so the id is exactly 32 lowercase hex digits
    // without dashes.
    const std::regex hex("[0-9a-f]{32}");
    for (int i = 0; i < 50; ++i) {
        const std::string id = Eval("UI.UIGameClient.getUUID()").AsString();
        EXPECT_TRUE(std::regex_match(id, hex)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so 50 entries mean that all 50 ids differ.
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(UIBridgeTest, BattleInputsWithNoBattleLogAndAnswerZero) {
    struct Case {
        const char* call;
        const char* logged;
    };
    // Each of these inputs answers 0 and logs an error that names itself, which shows that the
    // call reached its own handler.
    const Case cases[] = {
        {"UI.UIGameClient.BuyBattleHero()", "BuyBattleHero: no battle"},
        {"UI.UIGameClient.SurrenderBattle()", "SurrenderBattle: no battle"},
        {"UI.UIGameClient.LaunchHeroSkill(1)", "LaunchHeroSkill: no battle"},
        {"UI.UIGameClient.LaunchTalentSkill(2)", "LaunchTalentSkill: no battle"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from an earlier call cannot satisfy the
        // check.
        Testing::LogCapture logs;
        EXPECT_EQ(Eval(c.call).AsInteger(), 0) << c.call;
        EXPECT_TRUE(logs.Has(Host::LogType::Error, c.logged)) << c.call;
    }
    Testing::LogCapture logs;
    // The second argument is optional: both forms reach the handler and each logs one error, hence
    // the count of 2.
    Lua("UI.UIGameClient.SelectAttackPattern(2, 1) UI.UIGameClient.SelectAttackPattern(3)");
    EXPECT_EQ(logs.Count(Host::LogType::Error), 2);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "SelectAttackPattern: no battle"));
}

}  // namespace
