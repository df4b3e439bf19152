/*
 * Checks the SDK layer on the desktop without any real service: what it does shows up as log lines
 * and as Lua commands caught by a recording sink. Init fills the manager's slots and creates an
 * SDKMono object in the scene, which turns platform messages into commands. Faked login answers
 * take a longer way: they are queued for the main thread and reach SDKMono only when the queue is
 * ticked. Before Init the slots are empty and calls through them have no effect.
 */
#include "app/SDKManager.h"

#include "app/DesktopSDK.h"
#include "app/SDKMono.h"
#include "app/SDKPackage.h"
#include "common/LogCapture.h"
#include "engine/GameInstance.h"
#include "engine/MainThreadCaller.h"
#include "host/GameObject.h"
#include "host/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Host::LogType;
using Testing::LogCapture;

struct Command {
    std::string name;
    std::vector<std::string> args;  // each argument's text: strings as they are, booleans "true"/"false"
};

// Any other value type becomes "?", so an argument of an unexpected type shows up as a failed
// comparison with the recorded text.
std::string ArgText(const LuaBind::LuaValue& v) {
    if (v.type() == LuaBind::LuaValue::Type::Boolean) return v.AsBoolean() ? "true" : "false";
    if (v.type() == LuaBind::LuaValue::Type::String) return v.AsString();
    return "?";
}

class SDKManagerTest : public ::testing::Test {
protected:
    // The SDKMono object lives in the scene and not in the manager, so it is cleared here to keep
    // one test's receiver out of the next.
    void TearDown() override { Host::Scene::Current().Clear(); }

    void Record(Engine::SDKMono& mono) {
        // The span only views the caller's arguments, so they are copied out as text before the
        // sink returns. The sink captures the fixture and must not be called after it is gone.
        mono.SetCommandSink([this](std::string_view name, std::span<const LuaBind::LuaValue> args) {
            Command c{std::string(name), {}};
            for (const auto& a : args) c.args.push_back(ArgText(a));
            commands.push_back(std::move(c));
        });
    }

    // Made-up ids that the tests look for again in the log. Faked login keeps its default here,
    // and the test that needs it switches it on in its own copy.
    static Engine::SDKSettings Settings() {
        Engine::SDKSettings s;
        s.crashAppId = "0a1b2c3d4e";
        s.analyticsAppId = "AABBCCDD";
        s.logPayValues = true;
        return s;
    }

    std::vector<Command> commands;
};

TEST_F(SDKManagerTest, PlatformMessagesBecomeLuaCommands) {
    struct Case {
        const char* method;
        const char* payload;
        const char* command;
        std::vector<std::string> args;
    };
    // For the init message "0" means failure, while "1" and an empty payload both mean success.
    // Login passes its payload on unchanged as one string, and logout passes no arguments at all.
    const Case cases[] = {
        {"QGInitCallback", "0", "CmdSDKInitSuccess", {"false"}},
        {"QGInitCallback", "1", "CmdSDKInitSuccess", {"true"}},
        {"QGInitCallback", "", "CmdSDKInitSuccess", {"true"}},
        {"LoginCallback", R"({"uid":"7"})", "CmdSDKLoginSuccess", {R"({"uid":"7"})"}},
        {"LogoutCallback", "", "CmdSDKLogoutSuccess", {}},
    };
    Engine::SDKMono* mono = Host::GameObject::Create("SDKMono")->AddComponent<Engine::SDKMono>();
    Record(*mono);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " '" + c.payload + "'");
        // Cleared for each row, so index 0 is the command of this row and a second, unwanted
        // command fails the size check.
        commands.clear();
        mono->OnMessage(c.method, c.payload);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].name, c.command);
        EXPECT_EQ(commands[0].args, c.args);
    }
    LogCapture log;
    commands.clear();
    // A message with no command behind it is named in a warning and sends nothing to Lua.
    mono->OnMessage("PayCallback", "x");
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(log.Has(LogType::Warning, "PayCallback"));
}

TEST_F(SDKManagerTest, InitStartsCrashReportsOnceAndBeforeAnalytics) {
    LogCapture log;
    Engine::SDKManager manager;
    manager.Init(Settings());
    EXPECT_EQ(Engine::SDKManager::Instance, &manager);
    ASSERT_NE(manager.Mono(), nullptr);
    EXPECT_EQ(manager.Mono()->gameObject()->name(), "SDKMono");

    const auto lines = log.Texts(LogType::Log);
    const auto crash = std::find(lines.begin(), lines.end(), "crash reports: started for 0a1b2c3d4e");
    const auto analytics = std::find(lines.begin(), lines.end(), "analytics: initTalkingData AABBCCDD Google");
    // Both lines must be found before their order is compared: a missing analytics line would be
    // end(), and any crash line sorts before that, so the comparison would pass for nothing.
    ASSERT_NE(crash, lines.end());
    ASSERT_NE(analytics, lines.end());
    EXPECT_LT(crash, analytics);

    // The slot holds the SDK by its interface, so the cast reaches isStartup and gives null if
    // another kind of object was installed.
    auto* crashSdk = dynamic_cast<Engine::BaseCrashSDK*>(manager.sdk->CrashSDK.get());
    ASSERT_NE(crashSdk, nullptr);
    EXPECT_TRUE(crashSdk->isStartup);
    // Drops the start line that Init wrote, so that a line found after the second Startup could
    // only come from that call.
    log.Clear();
    crashSdk->Startup();
    EXPECT_FALSE(log.Has(LogType::Log, "crash reports: started"));

    manager.SetCrashTag(3);
    manager.SetUserInfo("role-9");
    EXPECT_TRUE(log.Has(LogType::Log, "crash reports: scene tag 3"));
    EXPECT_TRUE(log.Has(LogType::Log, "crash reports: user role-9"));
}

TEST_F(SDKManagerTest, PayLogsTheValuesAndTheJsonWhenAllowed) {
    // Compared as one string, so the order of the keys and the form of the amount count too: the
    // JSON has 6.0 where the plain log line has 6.
    const char* json = R"({"shopName":"shop","extraParams":"ex","productId":"gem6","amount":6.0,)"
                       R"("callbackURL":"https://pay.example/cb","roleId":"r1","roleLevel":"12","roleName":"Ann",)"
                       R"("serverName":"S1"})";
    Engine::PayJson pay{"shop", "ex", "gem6", 6.0f, "https://pay.example/cb", "r1", "12", "Ann", "S1"};
    EXPECT_EQ(pay.ToJson(), json);

    {
        LogCapture log;
        Engine::LoggingPaySDK(true).Pay("shop", "ex", "gem6", 6.0f, "https://pay.example/cb", "r1", "12", "Ann", "S1");
        const std::vector<std::string> expected = {"android Pay:shop ex gem6 6 https://pay.example/cb r1 12 Ann S1",
                                                   std::string("result:") + json};
        // The whole list is compared, so an extra line at this level fails as well.
        EXPECT_EQ(log.Texts(LogType::Log), expected);
    }
    {
        // Release builds keep the payment's values out of the log.
        LogCapture log;
        Engine::LoggingPaySDK(false).Pay("shop", "ex", "gem6", 6.0f, "https://pay.example/cb", "r1", "12", "Ann", "S1");
        // Looks for two telling values, the role name and the callback address, in whatever is
        // still logged. Logging nothing would pass too.
        for (const std::string& line : log.Texts(LogType::Log)) {
            EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
            EXPECT_EQ(line.find("pay.example"), std::string::npos) << line;
        }
    }
}

TEST_F(SDKManagerTest, AnalyticsEventsCarryTheirIdOnly) {
    Engine::SDKManager manager;
    manager.Init(Settings());
    // Capturing starts after Init, so only the lines of the calls below are examined.
    LogCapture log;
    manager.Log("battle_win", "secret description");
    manager.SetUser("u42", "S1");
    EXPECT_TRUE(log.Has(LogType::Log, "analytics: dotEvent battle_win"));
    EXPECT_TRUE(log.Has(LogType::Log, "analytics: setUser u42 S1"));
    // Goes through the lines of every log type, since the description must not leak through a
    // warning or an error either.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

TEST_F(SDKManagerTest, EmptySlotsDoNothing) {
    LogCapture log;
    Engine::SDKManager manager;  // not initialised: every slot is empty
    manager.SetCrashTag(1);
    manager.SetUserInfo("u");
    manager.Login();
    manager.SubmitRoleInfo("{}");
    manager.Logout();
    manager.Log("e", "d");
    manager.SetUser("u", "s");
    manager.Pay("a", "b", "c", 1.0f, "d", "e", "f", "g", "h");
    // An empty optional means that nobody could answer, which a caller can tell from a file or
    // culture name that is merely empty.
    EXPECT_EQ(manager.LoadBytes("Channel.ver"), std::nullopt);
    EXPECT_EQ(manager.CurrentCultureName(), std::nullopt);
    EXPECT_EQ(manager.Mono(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SDKManagerTest, FakeLoginAnswersThroughTheMainThreadQueue) {
    Engine::SDKSettings settings = Settings();
    settings.fakeLogin = true;
    Engine::SDKManager manager;
    manager.Init(settings);
    ASSERT_NE(manager.Mono(), nullptr);
    Record(*manager.Mono());
    // The queue belongs to the game instance and outlives a single test, so it is drained first;
    // otherwise older messages would be counted below.
    Engine::GameInstance::MainCaller().Tick();  // nothing left over from before

    manager.Login();
    EXPECT_TRUE(commands.empty()) << "answers wait for the main thread's queue";
    Engine::GameInstance::MainCaller().Tick();
    // One login gives two commands in a fixed order, init success and then login success, so Lua
    // sees the SDK ready before the user arrives.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].name, "CmdSDKInitSuccess");
    EXPECT_EQ(commands[0].args, std::vector<std::string>{"true"});
    EXPECT_EQ(commands[1].name, "CmdSDKLoginSuccess");
    ASSERT_EQ(commands[1].args.size(), 1u);
    // Only the presence of a uid key is checked; its value is left open.
    EXPECT_NE(commands[1].args[0].find("\"uid\""), std::string::npos);

    commands.clear();
    manager.Logout();
    Engine::GameInstance::MainCaller().Tick();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, "CmdSDKLogoutSuccess");

    // A message whose receiver went away meanwhile is dropped.
    commands.clear();
    manager.Login();
    // The scene is emptied between the queued answer and its delivery, so the tick finds no
    // SDKMono and must not call the old one. The Mono pointer taken earlier is no longer valid
    // after this.
    Host::Scene::Current().Clear();
    Engine::GameInstance::MainCaller().Tick();
    EXPECT_TRUE(commands.empty());
}

// The encoding after the dot and the modifier after the at sign are dropped, and the underscore
// becomes a hyphen: de_DE@euro gives de-DE. Chinese locales map to a script instead of a region,
// Hant for TW and HK, Hans for CN and SG. An empty, C or POSIX locale falls back to zh-Hans, and
// C.UTF-8 does the same once its encoding is cut off.
TEST(CultureFromLocaleTest, MapsSystemLocalesToCultureNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "zh-Hans"},
        {"C", "zh-Hans"},
        {"POSIX", "zh-Hans"},
        {"C.UTF-8", "zh-Hans"},
        {"zh_CN.UTF-8", "zh-Hans"},
        {"zh_SG", "zh-Hans"},
        {"zh_TW.UTF-8", "zh-Hant"},
        {"zh_HK", "zh-Hant"},
        {"en_US.UTF-8", "en-US"},
        {"de_DE@euro", "de-DE"},
        {"ja", "ja"},
    };
    for (const auto& [locale, culture] : cases) EXPECT_EQ(Engine::CultureFromLocale(locale), culture) << locale;
}

}  // namespace
