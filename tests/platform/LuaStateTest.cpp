/*
 * Runs small Lua scripts inside a LuaState and checks what crosses between Lua and C++ in both
 * directions. DoString defines the globals, Call finds a function by its dotted path and passes
 * LuaValue arguments, and GetTable and GetValue read data by the same kind of path. Script errors
 * surface as false or an empty optional plus a logged error, which a LogCapture created before the
 * failing call picks up. Table handles stay bound to the state they came from, and the last test
 * checks what they give after it closes or in another state.
 */
#include "lua/LuaState.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Host::LogType;
using LuaBind::LuaState;
using LuaBind::LuaValue;
using Testing::LogCapture;

TEST(LuaStateTest, CallsByDottedNameWithArgumentsAndResults) {
    LuaState lua;
    ASSERT_TRUE(lua.DoString(R"(
        Mgr = { inner = { scale = 3 } }
        function Mgr.inner.mul(a, b) return a * b, "done", nil, { x = a } end
        function Mgr:name(suffix) return self.inner.scale .. suffix end
        function Echo(...) return ... end
    )"));
    const LuaValue args[] = {LuaValue(6), LuaValue(7)};
    // The script returns 6 * 7, a string, nil and a table. The nil sits in the middle of the list
    // and still takes a place, so four values come back and the table is at index 3.
    const auto results = lua.Call("Mgr.inner.mul", args);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 4u);
    EXPECT_EQ((*results)[0].type(), LuaValue::Type::Integer);
    EXPECT_EQ((*results)[0].AsInteger(), 42);
    EXPECT_EQ((*results)[1].AsString(), "done");
    EXPECT_TRUE((*results)[2].IsNil());
    ASSERT_EQ((*results)[3].type(), LuaValue::Type::Table);
    EXPECT_EQ((*results)[3].AsTable().Get("x").AsInteger(), 6);

    // A table handle goes back in as the method's self.
    const auto mgr = lua.GetTable("Mgr");
    ASSERT_TRUE(mgr.has_value());
    // Mgr:name is declared with a colon, so Lua gives it a hidden first parameter, self. A call by
    // dotted path does not fill that in, so the table goes first. The scale stays the integer 3,
    // and joining it to "!" gives "3!" rather than "3.0!".
    const LuaValue method[] = {LuaValue(*mgr), LuaValue("!")};
    const auto named = lua.Call("Mgr.name", method);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->at(0).AsString(), "3!");

    // The last argument is nil on purpose: a trailing nil has to be counted both going in and
    // coming out, or Echo would return three values instead of four.
    const LuaValue mixed[] = {LuaValue(true), LuaValue(2.5), LuaValue(std::string("s")), LuaValue()};
    const auto echoed = lua.Call("Echo", mixed);
    ASSERT_TRUE(echoed.has_value());
    ASSERT_EQ(echoed->size(), 4u);
    EXPECT_TRUE(echoed->at(0).AsBoolean());
    EXPECT_EQ(echoed->at(1).AsNumber(), 2.5);
    EXPECT_EQ(echoed->at(2).AsString(), "s");
}

TEST(LuaStateTest, AnIntegerListArrivesAsASequenceTable) {
    LuaState lua;
    ASSERT_TRUE(lua.DoString(R"(
        function Shape(t, after)
            if type(t) ~= "table" then return type(t) end
            local parts = {}
            for i, v in ipairs(t) do parts[#parts + 1] = math.type(v) .. ":" .. v end
            return #t .. "[" .. table.concat(parts, ",") .. "]" .. tostring(after)
        end
    )"));
    // Shape turns what it received into text: the length, each item with its Lua number subtype,
    // then the argument that follows the list.
    struct Case {
        std::vector<int> items;
        const char* shape;
    };
    // The closing 7 shows that the list takes up exactly one argument and is not spread out. An
    // empty list must still arrive as a table: as nil, Shape would return "nil" instead of "0[]7".
    // 1 << 30 is 1073741824 and must stay an integer.
    for (const Case& c :
         {Case{{3, -1, 0, 1 << 30}, "4[integer:3,integer:-1,integer:0,integer:1073741824]7"}, Case{{}, "0[]7"}}) {
        const LuaValue args[] = {LuaValue(c.items), LuaValue(7)};
        const auto results = lua.Call("Shape", args);
        ASSERT_TRUE(results.has_value());
        EXPECT_EQ(results->at(0).AsString(), c.shape);
    }
}

TEST(LuaStateTest, ErrorsAreLoggedAndNeverThrown) {
    LuaState lua;
    LogCapture log;
    ASSERT_TRUE(lua.DoString("function Fail() error('broken on purpose') end Num = 5"));
    std::optional<std::vector<LuaValue>> results;
    EXPECT_NO_THROW(results = lua.Call("Fail"));
    EXPECT_FALSE(results.has_value());
    EXPECT_TRUE(log.Has(LogType::Error, "broken on purpose"));
    // The log entry has to carry the Lua call stack as well as the message.
    EXPECT_TRUE(log.Has(LogType::Error, "traceback"));

    log.Clear();
    // Three ways to have nothing to call: the path breaks at its first name, it ends at the number
    // 5, or it tries to step into that number. Each one logs exactly one error, which makes the
    // count 3.
    EXPECT_FALSE(lua.Call("Missing.fn").has_value());
    EXPECT_FALSE(lua.Call("Num").has_value());
    EXPECT_FALSE(lua.Call("Num.deeper").has_value());
    EXPECT_EQ(log.Count(LogType::Error), 3);

    log.Clear();
    EXPECT_FALSE(lua.DoString("this is not lua", "bad_chunk"));
    // The error value here is a table, not a string, so the reporting code cannot count on having
    // a message text. It must still log one error, the second after the syntax error above.
    EXPECT_FALSE(lua.DoString("error({})"));
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(log.Has(LogType::Error, "bad_chunk"));
    EXPECT_TRUE(lua.DoString("Num = Num + 1"));  // the state still works
    // Num was 5 before the failed calls and chunks, so 6 shows that the globals kept their values
    // through them.
    EXPECT_EQ(lua.GetValue("Num").AsInteger(), 6);
}

TEST(LuaStateTest, ReadsTablesByDottedPathWithoutRunningScript) {
    LuaState lua;
    ASSERT_TRUE(lua.DoString(R"(
        LoginController = { serverValues = { { host = "127.0.0.1", port = 9000 }, { host = "::1", port = "9001" } } }
        Trap = setmetatable({}, { __index = function() error("must not run") end, __len = function() error("nor this") end })
    )"));
    const auto servers = lua.GetTable("LoginController.serverValues");
    ASSERT_TRUE(servers.has_value());
    // Lua sequences count from 1, so Get(1) and Get(2) are the two servers and Get(3) is past the
    // end, which reads as nil.
    EXPECT_EQ(servers->Length(), 2);
    const auto second = servers->Get(2);
    ASSERT_EQ(second.type(), LuaValue::Type::Table);
    EXPECT_EQ(second.AsTable().Get("host").AsString(), "::1");
    // One port is a Lua number and the other a string; ToText gives plain digits for both, so a
    // caller need not care how the script wrote it.
    EXPECT_EQ(second.AsTable().Get("port").ToText(), "9001");
    EXPECT_EQ(servers->Get(1).AsTable().Get("port").ToText(), "9000");
    EXPECT_TRUE(servers->Get(3).IsNil());

    LogCapture log;
    EXPECT_FALSE(lua.GetTable("LoginController.missing").has_value());
    // This path could at best end at the host string, which is not a table, so there is no handle
    // to return.
    EXPECT_FALSE(lua.GetTable("LoginController.serverValues.1.host").has_value());
    EXPECT_TRUE(lua.GetValue("Nothing.at.all").IsNil());
    const auto trap = lua.GetTable("Trap");
    ASSERT_TRUE(trap.has_value());
    // Both metamethods of Trap raise an error when run. Nil and 0 with no logged error mean the
    // reads bypass them. The failed lookups above are silent too, unlike a failed Call.
    EXPECT_TRUE(trap->Get("anything").IsNil());
    EXPECT_EQ(trap->Length(), 0);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST(LuaStateTest, NumbersKeepTheirLuaText) {
    // An integer and a float of the same value differ in text, 3 against 3.0, as in Lua itself. A
    // string passes through with its spaces, while booleans and nil have no text.
    const std::vector<std::pair<LuaValue, std::string>> cases = {{LuaValue(3), "3"},
                                                                 {LuaValue(-7), "-7"},
                                                                 {LuaValue(3.0), "3.0"},
                                                                 {LuaValue(2.5), "2.5"},
                                                                 {LuaValue(std::string(" 12 ")), " 12 "},
                                                                 {LuaValue(true), ""},
                                                                 {LuaValue(), ""}};
    for (const auto& [value, text] : cases) EXPECT_EQ(value.ToText(), text);
}

TEST(LuaStateTest, HandlesOutliveTheirStateSafely) {
    // Declared outside the block so that it is still there after the state has been closed and
    // then destroyed.
    std::optional<LuaBind::LuaTable> table;
    {
        LuaState lua;
        ASSERT_TRUE(lua.DoString("T = { 1, 2, 3 }"));
        table = lua.GetTable("T");
        ASSERT_TRUE(table.has_value());
        EXPECT_TRUE(table->IsValid());
        lua.Close();
        EXPECT_FALSE(lua.IsOpen());
        EXPECT_FALSE(table->IsValid());
        EXPECT_FALSE(lua.DoString("T = 1"));
        EXPECT_FALSE(lua.Call("print").has_value());
    }
    EXPECT_FALSE(table->IsValid());
    EXPECT_TRUE(table->Get(1).IsNil());
    EXPECT_EQ(table->Length(), 0);

    // A handle of one state handed to another is nil there, not a stray reference.
    LuaState a, b;
    ASSERT_TRUE(a.DoString("T = { 5 }"));
    ASSERT_TRUE(b.DoString("function Kind(v) return type(v) end"));
    // The handle belongs to a but is passed to b. A registry index from one state could name an
    // unrelated value in another, so b has to see nil.
    const LuaValue args[] = {LuaValue(*a.GetTable("T"))};
    EXPECT_EQ(b.Call("Kind", args)->at(0).AsString(), "nil");
}

}  // namespace
