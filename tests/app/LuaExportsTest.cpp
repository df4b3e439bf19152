/*
 * Calls the functions that C++ offers to Lua from inside a script state and checks values, errors
 * and side effects on both sides. Most tests use the UI manager's state: an expression is stored
 * in a global, read back through the binding and compared with a literal or with the same call
 * made in C++. Failures are caught with pcall, so the wording a script author sees is checked too.
 * The settings and language tests point the settings manager at the test's data folder before
 * saving, because they then read the file itself. One test registers the exports in a bare state
 * without the frame.
 */
#include "app/LuaExports.h"

#include "app/DesktopSDK.h"
#include "app/SDKManager.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "common/ScriptBundles.h"
#include "engine/EngineLauncher.h"
#include "engine/GameInstance.h"
#include "engine/LocalDataManager.h"
#include "engine/Localization.h"
#include "engine/TimeUtils.h"
#include "engine/Utils.h"
#include "host/GameObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LuaBind::LuaValue;

// The helpers reuse the globals Result, Ok and Err, so a later call overwrites an earlier answer.
// A test that needs a value for longer keeps it in a global of its own, as Held and D do below.
class LuaExportsTest : public Testing::EngineFrame {
protected:
    // Looked up again on every call, because disposing the manager and asking for it again gives a
    // different state. Don't hold the reference across a restart.
    LuaBind::LuaState& State() { return *UI::LuaManager::Instance()->lua(); }
    // The assignment keeps only the first value of a call with several results. Cases that need
    // the later ones wrap the call in table.concat({ ... }) or pick one with select.
    LuaValue Eval(const std::string& expression) {
        Lua("Result = " + expression);
        return State().GetValue("Result");
    }
    // The message of a call that must fail inside pcall.
    std::string ErrorOf(const std::string& call) {
        // The call is wrapped in a function so that its arguments are evaluated inside pcall too.
        // On failure Ok is false and Err holds the message; if the call succeeds, Err holds its
        // first result instead.
        Lua("Ok, Err = pcall(function() return " + call + " end)");
        // EXPECT and not ASSERT, since a gtest ASSERT can't be used in a function that returns a
        // value. The call text is printed to tell which table row failed.
        EXPECT_FALSE(State().GetValue("Ok").AsBoolean()) << call;
        return State().GetValue("Err").ToText();
    }
    // Opens the file anew each time, so it shows what is on disk at that moment and not what the
    // manager holds in memory. A missing file reads as an empty string. Binary mode keeps the line
    // ends as written, which the searches for "\n" rely on.
    std::string SettingsFile() const {
        std::ifstream in(dataDir / "Setting.ltr", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The rows pin the parsing rules: only '0' and nil give false here, so the word 'false' is true;
// text that isn't wholly a number gives 0, while blanks around it are accepted. List forms count
// from 0, so index 1 of { 'a', 'b' } is 'b', and an index outside the list gives the empty value.
// For the split, an empty left part keeps the caller's default: '-x' with 'k' and 'v' gives k and
// x.
TEST_F(LuaExportsTest, UtilsParseAndSplitFromLua) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Engine.Utils.GetBool('false')", "true"},
        {"Engine.Utils.GetBool('0')", "false"},
        {"Engine.Utils.GetBool(nil)", "false"},
        {"Engine.Utils.GetInt('12a')", "0"},
        {"Engine.Utils.GetInt(' -12 ')", "-12"},
        {"Engine.Utils.GetInt(nil)", "0"},
        {"Engine.Utils.GetUInt('4000000000')", "4000000000"},
        {"Engine.Utils.GetLong('9000000000')", "9000000000"},
        {"Engine.Utils.GetFloat('1.5')", "1.5"},
        {"Engine.Utils.GetString({ 'a', 'b' }, 1)", "b"},
        {"Engine.Utils.GetString({ 'a' }, -1)", ""},
        {"Engine.Utils.GetInt({ '7', 'x' }, 0)", "7"},
        {"Engine.Utils.GetInt({ '7' }, 1)", "0"},
        {"Engine.Utils.GetBool({ '0', '1' }, 1)", "true"},
        {"Engine.Utils.GetBool(nil, 0)", "false"},
        {"Engine.Utils.GetLong({ '-5' }, 0)", "-5"},
        {"Engine.Utils.GetFloat({ '2.25' }, 0)", "2.25"},
        {"Engine.Utils.IsLoadLuaFromAssetBundle() and Engine.Utils.IsLoadUIFromAssetBundle()", "true"},
        {"Engine.Utils.AngleVector360({ x = 1, y = 0, z = 0 }, { x = 1, y = 0, z = 0 })", "360.0"},
        {"Engine.Utils.AngleVector360({ x = 1, y = 0, z = 0 }, { x = -1, y = 0, z = 0 })", "180.0"},
        {"table.concat({ Engine.Utils.GetResName('UI/Icons/Hero_01.png') }, '|')",
         "hero_01|android/res/ui/icons/hero_01.bin"},
        {"table.concat({ Engine.Utils.GetResName('Plain') }, '|')", "plain|android/res/plain"},
        {"table.concat({ tostring(Engine.Utils.GetSplitStringByLast('zh-Hant', '-', '', '')) }, '|')", "true"},
        {"select(2, Engine.Utils.GetSplitStringByLast('zh-Hant', '-', '', '')) .. '|' .. select(3, "
         "Engine.Utils.GetSplitStringByLast('zh-Hant', '-', '', ''))",
         "zh|Hant"},
        {"select(2, Engine.Utils.GetSplitStringByLast('-x', '-', 'k', 'v')) .. '|' .. select(3, "
         "Engine.Utils.GetSplitStringByLast('-x', '-', 'k', 'v'))",
         "k|x"},
        {"tostring(Engine.Utils.GetSplitStringByLast('none', '-', 'k', 'v')) .. '|' .. select(2, "
         "Engine.Utils.GetSplitStringByLast('none', '-', 'k', 'v'))",
         "false|k"},
        {"tostring(select(2, Engine.Utils.GetSplitStringByLast('-x', '-')))", "nil"},
    };
    for (const auto& [call, expected] : cases) {
        const LuaValue value = Eval(call);
        // Results are compared as text so that one table can hold all kinds. Booleans have to be
        // spelled out by hand, because ToText gives them no text.
        const std::string text =
            value.type() == LuaValue::Type::Boolean ? (value.AsBoolean() ? "true" : "false") : value.ToText();
        EXPECT_EQ(text, expected) << call;
    }
    // Integer results stay integers in Lua.
    EXPECT_EQ(Eval("math.type(Engine.Utils.GetInt('3'))").AsString(), "integer");
}

// Two kinds of failure end up as Lua errors: arguments refused by their type or range, and
// failures raised by the called function. The numbers sit just past a limit or a kind: 1 << 40
// doesn't fit a 32-bit int, 1e300 doesn't fit a float, and 0/0 is no integer at all, so it gets a
// different message from the too large year 1e300.
TEST_F(LuaExportsTest, WrongArgumentsAndFailuresAreLuaErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Engine.Utils.GetInt(12)", "bad arguments to 'Engine.Utils.GetInt' (no form takes (number))"},
        {"Engine.Utils.GetString('a', 0)",
         "bad argument #1 to 'Engine.Utils.GetString' (list of strings expected, got string)"},
        {"Engine.Utils.GetString({ 'a' }, 'x')",
         "bad argument #2 to 'Engine.Utils.GetString' (int expected, got string)"},
        {"Engine.Utils.GetResName(nil)", "(string expected, got nil)"},
        {"Engine.Utils.ToolSet_GetRand(1.5)", "(number has no integer representation)"},
        {"Engine.Localization.SetLanguage(5)",
         "bad argument #1 to 'Engine.Localization.SetLanguage' (string expected, got number)"},
        // Failures inside the C++ side come back as Lua errors naming the function.
        {"Engine.Utils.AngleVector360({ x = 1 }, { x = 1, y = 0, z = 0 })",
         "Engine.Utils.AngleVector360: from.y must be a number"},
        {"Engine.Utils.AngleVector360({ x = 1, y = 0, z = 0 }, { x = 1e300, y = 0, z = 0 })",
         "Engine.Utils.AngleVector360: to.x out of range"},
        {"Engine.Utils.GetDateTime(1 << 40)",
         "bad argument #1 to 'Engine.Utils.GetDateTime' (number out of int range)"},
        {"Engine.Utils.GetSplitStringByLast('a-b', '--', '', '')",
         "Engine.Utils.GetSplitStringByLast: the split character must be one character"},
        {"Engine.Utils.GetTimeStamp({ year = 2020, month = 13, day = 1 })",
         "Engine.Utils.GetTimeStamp: date field 'month' out of range"},
        {"Engine.Utils.GetTimeStamp({ year = 2020, day = 1 })", "date field 'month' must be an integer"},
        {"Engine.Utils.GetTimeStamp({ year = 1e300, month = 1, day = 1 })", "date field 'year' out of range"},
        {"Engine.Utils.GetTimeStamp({ year = 0/0, month = 1, day = 1 })", "date field 'year' must be an integer"},
        {"Engine.Utils.GetTimeStamp({ year = 2020, month = 1.5, day = 1 })", "date field 'month' must be an integer"},
        {"Engine.Utils.GetTimeStamp({ year = 2020, month = 1, day = 1, kind = 'Mars' })", "date field 'kind' must be"},
    };
    for (const auto& [call, message] : cases) {
        const std::string error = ErrorOf(call);
        // Searched for and not compared whole, so a row may give just the telling part of the
        // message and any position Lua puts in front doesn't matter.
        EXPECT_NE(error.find(message), std::string::npos) << call << " gave: " << error;
    }
}

TEST_F(LuaExportsTest, DatesAreTablesThatOsTimeAccepts) {
    Lua("D = Engine.Utils.GetDateTime(1700000000)");
    // The expected fields come from the C++ call and not from literals, because local time depends
    // on the zone of the machine running the test.
    const Engine::DateTime local = Engine::Utils::GetDateTime(1700000000);
    EXPECT_EQ(Eval("D.year").AsInteger(), local.year);
    EXPECT_EQ(Eval("D.month").AsInteger(), local.month);
    EXPECT_EQ(Eval("D.day").AsInteger(), local.day);
    // Hour, minute and second are folded into seconds of the day, so one comparison covers all
    // three. The Lua fields are called min and sec, as os.time wants them, where C++ has minute
    // and second.
    EXPECT_EQ(Eval("D.hour * 3600 + D.min * 60 + D.sec").AsInteger(),
              local.hour * 3600 + local.minute * 60 + local.second);
    EXPECT_EQ(Eval("D.kind").AsString(), "Local");
    // The way back must give the same stamp both through the engine and through Lua's own os.time,
    // which reads the table as local time.
    EXPECT_EQ(Eval("Engine.Utils.GetTimeStamp(D)").AsInteger(), 1700000000);
    EXPECT_EQ(Eval("os.time(D)").AsInteger(), 1700000000);
    // One day after the epoch in UTC is 24 * 3600 = 86400, whatever the machine's zone. The next
    // check passes a table from os.date, which has no kind field, and it must be read as local
    // time.
    EXPECT_EQ(Eval("Engine.Utils.GetTimeStamp({ year = 1970, month = 1, day = 2, kind = 'Utc' })").AsInteger(), 86400);
    EXPECT_EQ(Eval("Engine.Utils.GetTimeStamp(os.date('*t', 1600000000))").AsInteger(), 1600000000);

    // The clock moves during the test, so the Lua readings are held between two C++ readings
    // instead of being compared for equality. The readings must stay in this order.
    const std::int64_t before = Engine::Utils::GetLocalTimeWithTimeStamp();
    const std::int64_t stamp = Eval("Engine.Utils.GetLocalTimeWithTimeStamp()").AsInteger();
    const std::int64_t nowFromTable =
        Eval("Engine.Utils.GetTimeStamp(Engine.Utils.GetLocalTimeWithDateTime())").AsInteger();
    const std::int64_t after = Engine::Utils::GetLocalTimeWithTimeStamp();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_GE(nowFromTable, before);
    EXPECT_LE(nowFromTable, after);

    // Year 1, month 1, day 1 folds to 1 * 10000 + 1 * 100 + 1 = 10101.
    EXPECT_EQ(Eval("Engine.TimeUtils.initTime.year * 10000 + Engine.TimeUtils.initTime.month * 100 + "
                   "Engine.TimeUtils.initTime.day")
                  .AsInteger(),
              10101);
    const std::int64_t msBefore = Engine::TimeUtils::GetCurrSystemTime();
    const LuaValue ms = Eval("Engine.TimeUtils.GetCurrSystemTime()");
    const std::int64_t msAfter = Engine::TimeUtils::GetCurrSystemTime();
    EXPECT_EQ(ms.type(), LuaValue::Type::Integer);
    EXPECT_GE(ms.AsInteger(), msBefore);
    EXPECT_LE(ms.AsInteger(), msAfter);
}

TEST_F(LuaExportsTest, SettingsWrittenFromLuaAreReadBackInCpp) {
    Engine::LocalDataManager* manager = Engine::GameInstance::Instance()->LocalDataManager();
    // Has to come before the first save, since SettingsFile reads from this same folder.
    manager->m_strLocalDataDir = dataDir.string();
    manager->AddLocalData("fromCpp", "42");
    Lua(R"(
        local m = Engine.LocalDataManager.Instance
        Added = m:AddLocalData("volume", "80")
        m:AddLocalData("name", "a,b", true)
        m:AddLocalData("empty", nil)
        Read = m:GetLocalDataStr("fromCpp")
        Missing = m:GetLocalDataStr("nothing")
    )");
    EXPECT_TRUE(State().GetValue("Added").AsBoolean());
    EXPECT_EQ(manager->GetLocalDataStr("volume"), "80");
    // The value holds the comma that also separates key and value in the file, and must come back
    // whole.
    EXPECT_EQ(manager->GetLocalDataStr("name"), "a,b");
    // A nil value still creates the key, whereas reading an unknown key gives an empty string and
    // must not add it, as the check on "nothing" shows.
    EXPECT_EQ(manager->m_mapData.count("empty"), 1u);
    EXPECT_EQ(State().GetValue("Read").AsString(), "42");
    EXPECT_EQ(State().GetValue("Missing").AsString(), "");
    EXPECT_EQ(manager->m_mapData.count("nothing"), 0u);
    EXPECT_NE(SettingsFile().find("name,a,b\n"), std::string::npos);  // saved at once

    // Clear empties the store; loading brings back what the file holds.
    Lua("Engine.LocalDataManager.Instance:SaveSetting() Engine.LocalDataManager.Instance:Clear()");
    // Clear touches memory only. SaveSetting ran just before it, so the entries added without the
    // save flag are in the file for the load that follows.
    EXPECT_TRUE(manager->m_mapData.empty());
    Lua("Engine.LocalDataManager.Instance:LoadSetting()");
    EXPECT_EQ(manager->GetLocalDataStr("volume"), "80");
    EXPECT_EQ(manager->GetLocalDataStr("fromCpp"), "42");

    // The flag must be a real boolean: 1 is refused and not taken as true.
    const std::string bad = ErrorOf("Engine.LocalDataManager.Instance:AddLocalData('k', 'v', 1)");
    EXPECT_NE(bad.find("bad argument #3 to 'Engine.LocalDataManager:AddLocalData' (boolean expected, got number)"),
              std::string::npos)
        << bad;
    // Called with a dot, the method gets no object, and the message tells the script author to use
    // the colon.
    EXPECT_NE(ErrorOf("Engine.LocalDataManager.Instance.Clear()").find("call methods with ':'"), std::string::npos);
}

// Lua may keep a handle longer than C++ keeps the object. The handle has to notice that and raise
// an error instead of reaching freed memory.
TEST_F(LuaExportsTest, HandleOfAGoneSettingsManagerFailsCleanly) {
    auto own = std::make_unique<Engine::LocalDataManager>();  // the published one now
    own->AddLocalData("k", "mine");
    Lua("Held = Engine.LocalDataManager.Instance");
    EXPECT_EQ(Eval("Held:GetLocalDataStr('k')").AsString(), "mine");
    own.reset();
    EXPECT_NE(ErrorOf("Held:GetLocalDataStr('k')").find("the Engine.LocalDataManager object was destroyed"),
              std::string::npos);
    EXPECT_TRUE(Eval("Engine.LocalDataManager.Instance == nil").AsBoolean());
    // A new manager is reached through a new handle only.
    own = std::make_unique<Engine::LocalDataManager>();
    // The old handle stays dead even though a manager exists again, and even if the allocator gave
    // it the same address. The empty answer below shows that the new one starts without the old
    // entries.
    EXPECT_NE(ErrorOf("Held:Clear()").find("destroyed"), std::string::npos);
    EXPECT_EQ(Eval("Engine.LocalDataManager.Instance:GetLocalDataStr('k')").AsString(), "");
}

// Checks both directions: a choice made in Lua is seen in C++ and is in the file without a
// separate save, and one made in C++ is seen in Lua.
TEST_F(LuaExportsTest, LanguageChosenFromLuaIsStoredAndSaved) {
    Engine::GameInstance::Instance()->LocalDataManager()->m_strLocalDataDir = dataDir.string();
    Lua("Engine.Localization.SetLanguage('zh-Hans')");
    EXPECT_EQ(Engine::Localization::GetLanguage(), "zh-Hans");
    EXPECT_NE(SettingsFile().find("CSLanguage,zh-Hans\n"), std::string::npos);
    Engine::Localization::SetLanguage("en");
    EXPECT_EQ(Eval("Engine.Localization.GetLanguage()").AsString(), "en");
    Testing::LogCapture logs;
    EXPECT_EQ(Eval("Engine.Localization.GetSystemLanguage()").AsString(), "zh-Hant");
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "GetSystemLanguage "));
}

TEST_F(LuaExportsTest, ShellQueriesAndRestartFromLua) {
    // Must stay the first step, because the Instance() call further down creates the game
    // instance.
    EXPECT_EQ(Eval("UI.UIInterface.GetFPS()").AsInteger(), 0);  // no game instance yet, and none made
    EXPECT_FALSE(Engine::GameInstance::HasInstance());
    Engine::GameInstance::Instance()->FPS = 57;
    Engine::GameInstance::Instance()->Ping = 33;
    EXPECT_EQ(Eval("UI.UIInterface.GetFPS()").AsInteger(), 57);
    EXPECT_EQ(Eval("UI.UIInterface.GetPing()").AsInteger(), 33);

    const char* servers = "LoginController = { serverValues = { { host = 'alpha', port = 1001 } } }";
    Testing::WriteScriptBundles(dataDir / "packaged", {{"main.bundle", {{"Main.lua", servers}}}});
    Host::Application::SetStreamingAssetsPath((dataDir / "packaged").string());
    auto* launcher = Host::GameObject::Create("EngineLauncher")->AddComponent<Engine::EngineLauncher>();
    // The launcher needs several steps to build a world. The limit of 20 turns a start that never
    // finishes into a failed assertion instead of a hang.
    for (int i = 0; i < 20 && !Engine::GameInstance::Instance()->GetWorld(); ++i) loop->Step(1);
    ASSERT_NE(Engine::GameInstance::Instance()->GetWorld(), nullptr);
    Lua("UI.UIGameClient.ReStartUp()");
    EXPECT_TRUE(launcher->Restarting());
    // ReStartUp only asks for the restart; the launcher carries it out over the following steps,
    // so the flag is true right after the call and must drop within 40.
    for (int i = 0; i < 40 && launcher->Restarting(); ++i) loop->Step(1);
    EXPECT_FALSE(launcher->Restarting());
}

// Uses TEST with a suite name of its own, since gtest doesn't let TEST and TEST_F share one. If
// Engine or UI were absent, indexing it would make DoString fail; an absent member would show up
// as "nil" in the joined text.
TEST(LuaExportsStateTest, ExportsGoIntoEveryNewState) {
    LuaBind::LuaState lua;
    UI::RegisterEngineExports(lua);
    ASSERT_TRUE(lua.DoString(R"(
        Kinds = {}
        for _, name in ipairs({ "Utils", "TimeUtils", "LocalDataManager", "Localization" }) do
            Kinds[#Kinds + 1] = type(Engine[name])
        end
        Kinds[#Kinds + 1] = type(UI.UIGameClient.ReStartUp)
        Kinds[#Kinds + 1] = type(UI.UIInterface.GetPing)
        Joined = table.concat(Kinds, ",")
    )"));
    EXPECT_EQ(lua.GetValue("Joined").AsString(), "table,table,table,table,function,function");
}

TEST_F(LuaExportsTest, SdkFacadeFromLua) {
    Engine::SDKManager sdk;
    sdk.Init(Engine::SDKSettings{});
    ASSERT_TRUE(Eval("Engine.SDKManager.Instance ~= nil").AsBoolean());
    Testing::LogCapture logs;
    Lua("Engine.SDKManager.Instance:Log('battle_win', 'left out')");
    Lua("Engine.SDKManager.Instance:Pay('shop', '', 'gem6', 6, 'cb', 'r1', '3', 'Ann', 'S1')");
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "analytics: dotEvent battle_win"));
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "gem6"));
    // Only checked for not being empty, because the name depends on the machine's settings.
    EXPECT_FALSE(Eval("Engine.SDKManager.Instance:CurrentCultureName()").AsString().empty());
    // A path that climbs out of the folder gives nil and raises no error.
    EXPECT_TRUE(Eval("Engine.SDKManager.Instance:LoadBytes('../outside') == nil").AsBoolean());
    // The one flag scripts write: false at start, kept on the facade.
    EXPECT_FALSE(Eval("Engine.SDKManager.Instance.IsPC").AsBoolean());
    Lua("Engine.SDKManager.Instance.IsPC = true");
    // Read from the C++ object, to show that the Lua assignment reached it and didn't just add a
    // field on the script side.
    EXPECT_TRUE(sdk.IsPC);
    EXPECT_TRUE(Eval("Engine.SDKManager.Instance.IsPC").AsBoolean());
}

}  // namespace
