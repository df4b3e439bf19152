// What scripts from a hot update may not do or break: the missing process and native-module access,
// the instruction limit, errors of every kind logged with their chunk and line, reads of what is not a
// table, huge strings, the json module, and every kind of argument the program pushes read back.
#include "common/LogCapture.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LuaBind::LuaState;
using LuaBind::LuaValue;

TEST(LuaSandboxTest, ScriptsGetNoProcessOrNativeModuleAccess) {
    LuaState lua;
    // GetValue follows a dotted path and gives nil where nothing is found, so one check covers
    // globals and table members alike.
    for (const char* absent : {"os.execute", "os.exit", "io.popen", "package.loadlib", "loadfile", "dofile"})
        EXPECT_TRUE(lua.GetValue(absent).IsNil()) << absent;
    Testing::LogCapture logs;
    // A C module by name finds no searcher; text chunks only through load.
    EXPECT_FALSE(lua.DoString("require 'socket.core'", "native"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "socket.core"));
    // string.dump makes a binary chunk. load refuses it by returning nil with a message, not by
    // raising an error, so the chunk itself succeeds and the refusal shows as a nil global.
    ASSERT_TRUE(lua.DoString("binary = load(string.dump(function() return 1 end))", "dump"));
    EXPECT_TRUE(lua.GetValue("binary").IsNil());
}

TEST(LuaSandboxTest, AHandlerThatNeverReturnsIsAbortedAndTheStateGoesOn) {
    LuaState lua;
    // Low enough for the endless loop to end quickly, and the number comes back in the logged
    // message.
    lua.SetInstructionLimit(2'000'000);
    ASSERT_TRUE(lua.DoString("function Spin()\n  while true do end\nend\nfunction Ok() return 7 end", "Spin.lua"));
    Testing::LogCapture logs;
    EXPECT_FALSE(lua.Call("Spin"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "instruction limit of 2000000 exceeded"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Spin.lua\"]:2:"));
    // Ok runs under the same limit, so the instructions Spin used up must not count against the
    // next call.
    const auto ok = lua.Call("Ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->at(0).AsInteger(), 7);
}

// An empty call marks a script that must already fail to load. The others must load and then fail
// when called.
TEST(LuaSandboxTest, EachKindOfBadScriptIsLoggedWithItsFileAndLine) {
    struct Case {
        const char* name;
        const char* code;    // loaded as "Bad.lua"
        const char* call;    // then called, when not empty
        const char* logged;  // a part of the error line
    };
    const Case cases[] = {
        {"syntax error", "x = = 1", "", "Bad.lua\"]:1:"},
        {"runtime error in a handler", "H = {}\nfunction H.Cmd(a)\n  return a.b.c\nend", "H.Cmd", "Bad.lua\"]:3:"},
        {"error raised by a script", "function Fail()\n  error('no way')\nend", "Fail", "Bad.lua\"]:2: no way"},
        {"missing function", "", "NoSuch.Function", "NoSuch.Function"},
        {"a value that is no function", "NotFn = 3", "NotFn", "NotFn"},
    };
    // A new state and a new capture for each case, so an error logged by one cannot satisfy the
    // check of another.
    for (const Case& c : cases) {
        LuaState lua;
        Testing::LogCapture logs;
        const bool loaded = lua.DoString(c.code, "Bad.lua");
        if (std::string(c.call).empty()) {
            EXPECT_FALSE(loaded) << c.name;
        } else {
            ASSERT_TRUE(loaded) << c.name;
            EXPECT_FALSE(lua.Call(c.call)) << c.name;
        }
        EXPECT_TRUE(logs.Has(Host::LogType::Error, c.logged)) << c.name;
        // The state goes on.
        EXPECT_TRUE(lua.DoString("after = 1")) << c.name;
    }
}

TEST(LuaSandboxTest, ReadsOfWhatIsNoTableAnswerNothing) {
    LuaState lua;
    ASSERT_TRUE(lua.DoString("A = { n = 5, s = 'x' } B = 'text'"));
    // The paths end at a number or a string, go on past a string, or start at a name that does not
    // exist. Each must answer with nothing and raise no error.
    for (const char* path : {"B", "A.n", "A.s", "A.s.deeper", "B.field", "Missing", "Missing.too"})
        EXPECT_FALSE(lua.GetTable(path)) << path;
    EXPECT_TRUE(lua.GetValue("A.s.deeper").IsNil());
    // The counterpart: a real table is found, so the empty answers above do not come from a lookup
    // that finds nothing at all.
    EXPECT_TRUE(lua.GetTable("A"));
}

TEST(LuaSandboxTest, HugeStringsTravelWholeAndTooMuchMemoryFailsCleanly) {
    LuaState lua;
    ASSERT_TRUE(lua.DoString("function Len(s) return #s, s:sub(-3) end"));
    // 16 MiB of one letter with a different ending. The length and the last three characters
    // together show that nothing was cut off on the way in.
    std::string big(16u << 20, 'a');
    big.replace(big.size() - 3, 3, "xyz");
    const LuaValue args[] = {LuaValue(big)};
    const auto result = lua.Call("Len", args);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->at(0).AsInteger(), static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(result->at(1).AsString(), "xyz");

    // Set after the large string has gone through, which would not fit in 8 MiB. The 64 MiB asked
    // for below is far over the limit.
    lua.SetMemoryLimit(8u << 20);
    Testing::LogCapture logs;
    EXPECT_FALSE(lua.DoString("t = string.rep('b', 64 * 1024 * 1024)", "Grow.lua"));
    // Exactly one error: running out of memory must be reported once and not again while the
    // failure is handled.
    EXPECT_EQ(logs.Count(Host::LogType::Error), 1);
    EXPECT_TRUE(lua.DoString("small = string.rep('c', 10)"));
}

TEST(LuaSandboxTest, JsonRoundTripsAndRefusesBadText) {
    LuaState lua;
    // Results are copied to globals because GetValue cannot see locals. A JSON null is compared
    // with json.null inside the script, as nil would leave a hole in the array. Back goes through
    // encode and a second decode, and the cut-off text must raise an error that pcall can catch.
    ASSERT_TRUE(lua.DoString(R"(
        local json = require('json')
        local v = json.decode('{"a": [1, 2.5, "x", true, null], "b": {"c": -3}}')
        A1, A2, A3, A4, ANull = v.a[1], v.a[2], v.a[3], v.a[4], v.a[5] == json.null
        C = v.b.c
        Back = json.decode(json.encode(v)).b.c
        Arr = json.encode({1, 2, 3})
        local ok, err = pcall(json.decode, '{"a": ')
        BadOk, BadErr = ok, err
    )"));
    EXPECT_EQ(lua.GetValue("A1").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(lua.GetValue("A2").AsNumber(), 2.5);
    EXPECT_EQ(lua.GetValue("A3").AsString(), "x");
    EXPECT_TRUE(lua.GetValue("A4").AsBoolean());
    EXPECT_TRUE(lua.GetValue("ANull").AsBoolean());
    EXPECT_EQ(lua.GetValue("C").AsInteger(), -3);
    EXPECT_EQ(lua.GetValue("Back").AsInteger(), -3);
    EXPECT_EQ(lua.GetValue("Arr").AsString(), "[1,2,3]");
    EXPECT_FALSE(lua.GetValue("BadOk").AsBoolean());
    EXPECT_NE(lua.GetValue("BadErr").AsString().find("json.decode"), std::string::npos);
}

// An enum with explicit values, so that High must arrive as the integer 9 and not as its position.
enum class Kind { Low = 3, High = 9 };

TEST(LuaSandboxTest, EveryArgumentKindIsPushedAndReadBack) {
    LuaState lua;
    // Describes each argument as Lua sees it.
    ASSERT_TRUE(lua.DoString(R"(
        function Describe(v)
            local t = type(v)
            if t == 'number' then return math.type(v) .. ' ' .. tostring(v) end
            if t == 'table' then
                if v[1] and type(v[1]) == 'table' then
                    return 'vectors ' .. #v .. ' ' .. v[2].x .. ',' .. v[2].y .. ',' .. v[2].z
                end
                return 'array ' .. table.concat(v, ',')
            end
            if t == 'function' then v() return 'function' end
            return t .. ' ' .. tostring(v)
        end)"));
    // Raised by the callback when Describe calls it, which shows that the function pushed to Lua
    // really runs the C++ code.
    int called = 0;
    struct Case {
        LuaValue value;
        std::string seen;
    };
    // 4000000000 is above the signed 32-bit limit of 2147483647 and must stay positive. 0.25 is
    // exact in binary, so a float prints unchanged. The string with a NUL expects 10 bytes, 7 for
    // "string " and 3 of its own. For vectors, Describe prints the count and the second element,
    // whose parts are Lua floats and so end in .0.
    const Case cases[] = {
        {LuaValue(-7), "integer -7"},
        {LuaValue(4000000000u), "integer 4000000000"},
        {LuaValue(0.25f), "float 0.25"},
        {LuaValue(1.5), "float 1.5"},
        {LuaValue(true), "boolean true"},
        {LuaValue(std::string("a\0b", 3)), std::string("string a\0b", 10)},
        {LuaValue(std::vector<int>{4, -5, 6}), "array 4,-5,6"},
        {LuaValue(std::vector<LuaValue::Vec3>{{1, 2, 3}, {4, 5, 6}}), "vectors 2 4.0,5.0,6.0"},
        {LuaValue(Kind::High), "integer 9"},
        {LuaValue(), "nil nil"},
        {LuaValue::OfCallback([&called] { ++called; }), "function"},
    };
    for (const Case& c : cases) {
        const LuaValue args[] = {c.value};
        const auto result = lua.Call("Describe", args);
        ASSERT_TRUE(result) << c.seen;
        EXPECT_EQ(result->at(0).AsString(), c.seen);
    }
    // Just one case holds a callback and Describe calls it once, so any other count means a lost
    // or repeated call.
    EXPECT_EQ(called, 1);
}

}  // namespace
