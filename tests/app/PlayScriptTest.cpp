// The scripted player: its file format, and its steps run against the Lua UI, the pointer and the
// screenshot hooks on a clock the test moves.
#include "app/PlayScript.h"

#include "app/UIGameClient.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::PlayScript;
using namespace std::chrono_literals;

// Parses script texts and runs them by calling Step with chosen times, so waits and sleeps pass
// without real delay. The fixture collects pointer events and screenshot paths in vectors, and Lua
// steps are observed through global variables. A wait that is met lets the next Lua step run in
// the same Step call, while pointer steps let out one event per call. A failure shows in Failed(),
// in the error log and in the quit request, which is process-wide and has to be cleared between
// cases.
TEST(PlayScriptParseTest, ReadsEveryStepAndNamesTheLineOfABadOne) {
    std::string error;
    const auto script = PlayScript::Parse(
        "# a comment\n\nlua x = 1\nwait 2.5 x == 1\nsleep 1\npress 10 20\nrelease 10 20\nclick 1 2\n"
        "screenshot /tmp/a.png\nmerge 30\nlog hello there\r\nprojectiles 20 /tmp/p.png\nquit\n",
        &error);
    ASSERT_TRUE(script) << error;
    // Blank lines and comments are not steps: the text has 13 lines, less one comment and one
    // blank.
    EXPECT_EQ(script->StepCount(), 11u);
    // These cover an unknown word, missing or non-numeric arguments, a negative time and an
    // argument too many.
    const char* bad[] = {"jump 1 2",
                         "wait x == 1",
                         "wait 3",
                         "sleep",
                         "sleep -1",
                         "click 10",
                         "press a b",
                         "merge",
                         "quit now",
                         "lua",
                         "screenshot",
                         "projectiles 20",
                         "projectiles /tmp/p.png"};
    for (const char* line : bad) {
        // Cleared so that the message of the previous row cannot satisfy the check for this one.
        error.clear();
        EXPECT_FALSE(PlayScript::Parse(std::string("lua x = 1\n") + line + "\n", &error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    }
    EXPECT_FALSE(PlayScript::Load("/nonexistent/quor.play", &error));
}

class PlayScriptTest : public Testing::EngineFrame {
protected:
    PlayScriptTest() {
        Lua("UIManager = { Command = function() end }");
        hooks.pointer = [this](const Host::WindowEvent& e) { events.push_back(e); };
        hooks.screenshot = [this](const std::string& path) { shots.push_back(path); };
        // A round height makes the flipped y values easy to check by hand.
        hooks.windowHeight = 1000;
    }
    PlayScript Script(const std::string& text) {
        std::string error;
        auto script = PlayScript::Parse(text, &error);
        EXPECT_TRUE(script) << error;
        // EXPECT_TRUE does not leave the function, so a script must still be returned; the empty
        // text parses to one with no steps.
        return script ? *script : *PlayScript::Parse("", nullptr);
    }

    UI::UIGameClient client;
    PlayScript::Hooks hooks;
    std::vector<Host::WindowEvent> events;
    std::vector<std::string> shots;
    // Read once; the tests pass this time plus an offset, so the real clock has no influence.
    PlayScript::Clock::time_point t0 = PlayScript::Clock::now();
};

TEST_F(PlayScriptTest, LuaStepsWaitForTheUIAndConditionsHoldTheScript) {
    PlayScript script = Script("lua x = 1\nwait 5 x == 2 and y.z == 3\nlua done = true\n");
    script.Step(hooks, t0);  // the Lua UI has not started: the first step waits
    EXPECT_EQ(UI::LuaManager::Instance()->lua()->GetValue("x").type(), LuaBind::LuaValue::Type::Nil);
    client.StartUp();
    // The wait begins no earlier than this call at 1 s, so its 5 s limit is still open at 3 s.
    script.Step(hooks, t0 + 1s);
    EXPECT_EQ(UI::LuaManager::Instance()->lua()->GetValue("x").ToText(), "1");
    // A condition that fails to evaluate (y is nil) is not yet true.
    Lua("x = 2");
    script.Step(hooks, t0 + 2s);
    EXPECT_FALSE(script.Done());
    Lua("y = { z = 3 }");
    script.Step(hooks, t0 + 3s);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.Failed());
    EXPECT_TRUE(UI::LuaManager::Instance()->lua()->GetValue("done").AsBoolean());
}

TEST_F(PlayScriptTest, FailingStepsEndTheProgram) {
    client.StartUp();
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {{"wait 3 never_true\nlua after = 1", "still not true after 3 s"},
                          {"lua error('boom')\nlua after = 1", "the Lua line failed"},
                          {"merge 2\nlua after = 1", "no two heroes to merge"},
                          {"projectiles 3 /tmp/p.png\nlua after = 1", "no projectile in flight"}};
    for (const Case& c : cases) {
        Host::Application::ClearQuitRequest();
        Testing::LogCapture logs;
        PlayScript script = Script(c.text);
        script.Step(hooks, t0);
        // The wait row needs this second call: 4 s is past its limit of 3 s.
        script.Step(hooks, t0 + 4s);
        EXPECT_TRUE(script.Failed()) << c.text;
        EXPECT_TRUE(logs.Has(Host::LogType::Error, std::string("Play: line 1 failed: ") + c.why)) << c.text;
        EXPECT_TRUE(Host::Application::IsQuitRequested()) << c.text;
        script.Step(hooks, t0 + 5s);
        // No row may ever set after, so it stays nil in the Lua state that the rows share.
        EXPECT_EQ(UI::LuaManager::Instance()->lua()->GetValue("after").type(), LuaBind::LuaValue::Type::Nil) << c.text;
    }
    EXPECT_TRUE(shots.empty());  // no picture of projectiles that were not there
    Host::Application::ClearQuitRequest();
}

TEST_F(PlayScriptTest, PointerStepsAndScreenshotsTakeOneFrameEach) {
    PlayScript script = Script("click 100 200\npress 5 10\nrelease 6 11\nscreenshot /tmp/x.png\nsleep 1\nquit\n");
    // A click takes two frames, down and then up, so three script lines give four events.
    const Host::WindowEventType kinds[] = {Host::WindowEventType::PointerDown, Host::WindowEventType::PointerUp,
                                           Host::WindowEventType::PointerDown, Host::WindowEventType::PointerUp};
    for (int frame = 0; frame < 4; ++frame) {
        // The time stands still here: frames are counted by calls.
        script.Step(hooks, t0);
        ASSERT_EQ(events.size(), static_cast<std::size_t>(frame + 1));
        EXPECT_EQ(events.back().type, kinds[frame]);
    }
    // Counted from the top left in the script, from the bottom left by the window.
    EXPECT_EQ(events[0].x, 100);
    // 1000 - 200 = 800, and below 1000 - 11 = 989.
    EXPECT_EQ(events[0].y, 800);
    EXPECT_EQ(events[3].y, 989);
    script.Step(hooks, t0);
    EXPECT_EQ(shots, (std::vector<std::string>{"/tmp/x.png"}));
    script.Step(hooks, t0 + 500ms);
    EXPECT_FALSE(Host::Application::IsQuitRequested());
    // The sleep has begun by the 500 ms call at the latest, so its one second is over here and
    // quit follows in the same call.
    script.Step(hooks, t0 + 1500ms);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(Host::Application::IsQuitRequested());
    Host::Application::ClearQuitRequest();
}

}  // namespace
