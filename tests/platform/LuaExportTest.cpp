/*
 * Drives a live Lua state to check how exported C++ functions and objects behave when scripts use
 * them. The fixture registers three classes under the module Test, and the tests run Lua text that
 * leaves its results in globals, which are then read back as typed values. Objects reach scripts
 * as handles: a Widget's handle dies when ReleaseObject is told its address, a Single's when its
 * live check fails. Failures have to arrive as Lua errors with exact texts, and the state must go
 * on working after them. The last test needs no fixture, because it closes and destroys its state
 * from inside a running call.
 */
#include "lua/LuaExport.h"

#include "common/LogCapture.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Host::LogType;
using LuaBind::LuaState;
using LuaBind::LuaValue;
using Testing::LogCapture;

// Holds nothing: it is the type argument for a class whose exports are all static, so no object of
// it is needed.
struct Calc {};

// Its members are public so that a test can compare the C++ object with what a script did through
// the handle, which shows that no copy was changed.
struct Widget {
    std::string name;
    int total = 0;
    // Gives the running total, not the amount added: from 0, Add(5) gives 5 and a following Add(2)
    // gives 7.
    int Add(int amount) {
        total += amount;
        return total;
    }
};

// A class whose owner never tells the binding it died: a live check guards its handles.
struct Single {
    // Set by the constructor and cleared by the destructor, so it is null whenever no object
    // lives. This works for one object at a time.
    static inline Single* Instance = nullptr;
    Single() { Instance = this; }
    ~Single() { Instance = nullptr; }
    int value = 7;
};

// Back at 0 after a throw shows that the C++ frame was unwound. A Lua error jumping over the frame
// would skip the destructor and leave it at 1.
int liveGuards = 0;
struct Guard {
    Guard() { ++liveGuards; }
    ~Guard() { --liveGuards; }
};

class LuaExportTest : public ::testing::Test {
protected:
    // Each test gets a fresh state with the same exports. Pick is registered three times under one
    // name to form an overload set, and Test is exported in three separate chains that must all
    // land in one table.
    void SetUp() override {
        lua.ExportModule("Test")
            .Class<Calc>("Calc")
            .Function("Add", [](int a, int b) { return a + b; })
            .Function("Half", [](double x) { return x / 2; })
            .Function("Shift", [](std::int64_t x) { return x * 1024; })
            .Function("Not", [](bool b) { return !b; })
            .Function("Upper",
                      [](const std::string& s) {
                          std::string out = s;
                          // Changes ASCII letters alone ('a' is 97, 97 - 32 = 65 is 'A'), so other
                          // bytes, a NUL included, pass through as they are.
                          for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                          return out;
                      })
            .Function("OrNil",
                      [](std::optional<std::string> s) -> std::optional<std::string> {
                          // An empty string becomes an absent result, which Lua sees as nil. An
                          // absent argument falls through to the next line and comes back absent.
                          if (s && s->empty()) return std::nullopt;
                          return s;
                      })
            .Function("Join",
                      [](const std::vector<std::string>& parts) {
                          std::string out;
                          // The separator follows each part, so {a, b} gives "a;b;" and an empty
                          // list gives "".
                          for (const auto& p : parts) out += p + ";";
                          return out;
                      })
            .Function("Split",
                      [](std::string_view s) {
                          // A tuple becomes several Lua results: 'hello' gives "h", 5 and true.
                          // The view does not own its text, so the first letter is copied into a
                          // string.
                          return std::make_tuple(std::string(s.substr(0, 1)), static_cast<int>(s.size()), true);
                      })
            .Function("Pick", [](int) { return std::string("int"); })
            .Function("Pick", [](const std::string&) { return std::string("string"); })
            .Function("Pick", [](const std::string&, int) { return std::string("pair"); })
            .Function("Throw",
                      [](const std::string& what) -> int {
                          // Built before the throw, so that its destructor has to run during
                          // unwinding.
                          Guard guard;
                          throw std::runtime_error(what);
                      })
            .Function("ThrowOther", []() { throw 42; })
            .Property("Answer", []() { return 42; });

        // Current is worked out anew at each read and points at the object inside the optional.
        // While that is empty the pointer is null, which scripts see as nil.
        lua.ExportModule("Test")
            .Class<Widget>("Widget")
            .Property("Current", [this]() { return current ? &*current : nullptr; })
            .Function("Describe", [](const Widget& w) { return w.name + "=" + std::to_string(w.total); })
            .Function("IsNone", [](Widget* w) { return w == nullptr; })
            .Method("GetName", [](Widget& w) { return w.name; })
            .Method("SetName", [](Widget& w, const std::string& name) { w.name = name; })
            .Method("Add", &Widget::Add)
            .Field(
                "Total", [](Widget& w) { return w.total; }, [](Widget& w, int total) { w.total = total; });

        // LiveCheck compares addresses and does not touch the object, since the pointer it gets
        // may belong to a Single that is already gone.
        lua.ExportModule("Test")
            .Class<Single>("Single")
            .LiveCheck([](const Single* s) { return s == Single::Instance; })
            .Property("Instance", []() { return Single::Instance; })
            .Method("Value", [](Single& s) { return s.value; });
    }

    // Runs the chunk, which must not fail, and reads the global `name`.
    LuaValue Eval(const std::string& expression) {
        // Goes through the global Result, so the text must be an expression, and just its first
        // value is kept. After a failed chunk, Result still holds what an earlier call left there.
        EXPECT_TRUE(lua.DoString("Result = " + expression)) << expression;
        return lua.GetValue("Result");
    }
    // The error message of a call that must fail inside pcall.
    std::string ErrorOf(const std::string& call) {
        // The call stands after a return, so it must be an expression; tests wrap an assignment in
        // a function that is called on the spot. The chunk itself has to succeed, because pcall
        // catches the error and hands back false and the message.
        EXPECT_TRUE(lua.DoString("Ok, Err = pcall(function() return " + call + " end)")) << call;
        EXPECT_FALSE(lua.GetValue("Ok").AsBoolean()) << call;
        return lua.GetValue("Err").ToText();
    }

    LuaState lua;
    // The optional keeps its object inside the fixture, so reset followed by emplace builds the
    // new Widget at the old address. The dead-handle test depends on that.
    std::optional<Widget> current;
};

TEST_F(LuaExportTest, StaticFunctionsTakeAndGiveTypedValues) {
    const LuaValue sum = Eval("Test.Calc.Add(40, 2)");
    // The type is checked as well as the value, since Lua keeps integers and floats apart and 42.0
    // would compare equal in a script.
    EXPECT_EQ(sum.type(), LuaValue::Type::Integer);
    EXPECT_EQ(sum.AsInteger(), 42);
    EXPECT_EQ(Eval("Test.Calc.Add(2.0, -3)").AsInteger(), -1);  // a whole float is an integer
    const LuaValue half = Eval("Test.Calc.Half(3)");
    EXPECT_EQ(half.type(), LuaValue::Type::Number);
    EXPECT_EQ(half.AsNumber(), 1.5);
    // 2^40 * 1024 = 2^50 does not fit in 32 bits, so this shows that the whole 64-bit value
    // travels both ways.
    EXPECT_EQ(Eval("Test.Calc.Shift(1 << 40)").AsInteger(), std::int64_t{1} << 50);
    EXPECT_EQ(Eval("Test.Calc.Not(false)").AsBoolean(), true);
    // Lua receives the escape \0 followed by d, which makes five bytes. The expected string gives
    // its length, or it would end at the NUL.
    EXPECT_EQ(Eval("Test.Calc.Upper('abc\\0d')").AsString(), std::string("ABC\0D", 5));
    EXPECT_EQ(Eval("Test.Calc.OrNil('x')").AsString(), "x");
    // Three ways to nil: an explicit nil, no argument at all, and the empty string that the
    // function itself turns into an absent result.
    EXPECT_EQ(
        Eval("Test.Calc.OrNil(nil) == nil and Test.Calc.OrNil() == nil and Test.Calc.OrNil('') == nil").AsBoolean(),
        true);
    EXPECT_EQ(Eval("Test.Calc.Join({ 'a', 'b' }) .. Test.Calc.Join({})").AsString(), "a;b;");
    EXPECT_EQ(Eval("Test.Calc.Answer").AsInteger(), 42);

    ASSERT_TRUE(lua.DoString("A, B, C = Test.Calc.Split('hello')"));
    EXPECT_EQ(lua.GetValue("A").AsString(), "h");
    EXPECT_EQ(lua.GetValue("B").AsInteger(), 5);
    EXPECT_TRUE(lua.GetValue("C").AsBoolean());
    // Trailing nils are absent arguments, not extra ones.
    EXPECT_EQ(Eval("Test.Calc.Add(1, 2, nil)").AsInteger(), 3);
}

TEST_F(LuaExportTest, WrongArgumentsRaiseClearLuaErrors) {
    // Pairs of a call and a part of its message. Some parts leave out the beginning, where the
    // list already checks that form in full. Just one form of Pick takes two arguments, so
    // Pick('s', 'x') is expected to blame its second argument instead of listing types.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Test.Calc.Add(1, 'x')", "bad argument #2 to 'Test.Calc.Add' (int expected, got string)"},
        {"Test.Calc.Add(1)", "bad argument #2 to 'Test.Calc.Add' (int expected, got no value)"},
        {"Test.Calc.Add(1.5, 1)", "bad argument #1 to 'Test.Calc.Add' (number has no integer representation)"},
        {"Test.Calc.Add(1 << 40, 1)", "bad argument #1 to 'Test.Calc.Add' (number out of int range)"},
        {"Test.Calc.Add('1', 1)", "(int expected, got string)"},  // no silent string conversion
        {"Test.Calc.Add(1, 2, 3)", "bad argument #3 to 'Test.Calc.Add' (2 arguments expected, got 3)"},
        {"Test.Calc.Half('2')", "bad argument #1 to 'Test.Calc.Half' (number expected, got string)"},
        {"Test.Calc.Not(0)", "bad argument #1 to 'Test.Calc.Not' (boolean expected, got number)"},
        {"Test.Calc.Upper(nil)", "bad argument #1 to 'Test.Calc.Upper' (string expected, got nil)"},
        {"Test.Calc.Upper(12)", "(string expected, got number)"},
        {"Test.Calc.Join({ 'a', 2 })",
         "bad argument #1 to 'Test.Calc.Join' (list of strings expected, element 2 is number)"},
        {"Test.Calc.Join('a')", "(list of strings expected, got string)"},
        {"Test.Calc.Pick(true)", "bad arguments to 'Test.Calc.Pick' (no form takes (boolean))"},
        {"Test.Calc.Pick()", "bad arguments to 'Test.Calc.Pick' (no form takes ())"},
        {"Test.Calc.Pick('s', 'x')", "bad argument #2 to 'Test.Calc.Pick' (int expected, got string)"},
    };
    for (const auto& [call, message] : cases) {
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find(message), std::string::npos) << call << " gave: " << error;
    }
    // The error names the script line, as Lua's own argument errors do.
    EXPECT_NE(ErrorOf("Test.Calc.Add(1, {})").find("[string \"chunk\"]:1: bad argument #2"), std::string::npos);
    EXPECT_EQ(Eval("Test.Calc.Add(1, 1)").AsInteger(), 2);  // the state goes on working
}

// The type decides between the forms of one argument, so '3' stays a string although it looks like
// a number. The count selects the form of two.
TEST_F(LuaExportTest, OverloadsAreChosenByArgumentTypes) {
    EXPECT_EQ(Eval("Test.Calc.Pick(3)").AsString(), "int");
    EXPECT_EQ(Eval("Test.Calc.Pick('3')").AsString(), "string");
    EXPECT_EQ(Eval("Test.Calc.Pick('3', 4)").AsString(), "pair");
}

TEST_F(LuaExportTest, CppExceptionsBecomeLuaErrors) {
    // The function goes to pcall directly, without a Lua function around it, so the error is
    // raised by the exported function itself.
    ASSERT_TRUE(lua.DoString("Ok, Err = pcall(Test.Calc.Throw, 'disk on fire')"));
    EXPECT_FALSE(lua.GetValue("Ok").AsBoolean());
    EXPECT_NE(lua.GetValue("Err").AsString().find("Test.Calc.Throw: disk on fire"), std::string::npos);
    EXPECT_EQ(liveGuards, 0);  // the C++ frame unwound before Lua's error did

    // A thrown int is no std::exception and carries no text, so the message can give just the
    // function's name and a fixed phrase.
    EXPECT_NE(ErrorOf("Test.Calc.ThrowOther()").find("Test.Calc.ThrowOther: unknown C++ exception"), std::string::npos);

    // Unprotected in the script: the C++ caller sees a logged failure, never an exception.
    ASSERT_TRUE(lua.DoString("function Fails() return Test.Calc.Throw('from C++') end"));
    // Capture starts after the script function is defined, so what it holds comes from the failing
    // Call.
    LogCapture log;
    std::optional<std::vector<LuaValue>> results;
    EXPECT_NO_THROW(results = lua.Call("Fails"));
    EXPECT_FALSE(results.has_value());
    EXPECT_TRUE(log.Has(LogType::Error, "Test.Calc.Throw: from C++"));
    EXPECT_EQ(liveGuards, 0);
    EXPECT_EQ(Eval("Test.Calc.Add(2, 2)").AsInteger(), 4);
}

TEST_F(LuaExportTest, ObjectsTravelAsHandlesWithMethods) {
    // Without an object, Current would be nil and the first method call in the chunk would fail.
    current.emplace();
    ASSERT_TRUE(lua.DoString(R"(
        W = Test.Widget.Current
        W:SetName("first")
        Total = W:Add(5) + W:Add(2)
        Same = (Test.Widget.Current == W)
        Kind = type(W)
        Described = Test.Widget.Describe(W)
        NoneOk = Test.Widget.IsNone(nil)
    )"));
    EXPECT_EQ(current->name, "first");
    EXPECT_EQ(current->total, 7);
    // The two calls give 5 and 7, which add up to 12, while the object's own total ends at 7.
    EXPECT_EQ(lua.GetValue("Total").AsInteger(), 12);
    EXPECT_TRUE(lua.GetValue("Same").AsBoolean());
    EXPECT_EQ(lua.GetValue("Kind").AsString(), "userdata");
    EXPECT_EQ(lua.GetValue("Described").AsString(), "first=7");
    EXPECT_TRUE(lua.GetValue("NoneOk").AsBoolean());

    // Self is not counted as an argument, so the 3 in W:SetName(3) is number 1. No Single exists
    // here, so its Instance arrives as nil, and io.stdout stands for a userdata that the binding
    // did not make.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"W.GetName()",
         "bad self to 'Test.Widget:GetName' (Test.Widget expected, got no value; call methods with ':')"},
        {"W.GetName({})", "(Test.Widget expected, got table; call methods with ':')"},
        {"W:SetName(3)", "bad argument #1 to 'Test.Widget:SetName' (string expected, got number)"},
        {"Test.Widget.Describe(Test.Single.Instance)", "(Test.Widget expected, got nil)"},
        {"Test.Widget.Describe(io.stdout)", "(Test.Widget expected, got FILE*)"},
        {"W:Missing()", "attempt to call a nil value (method 'Missing')"},
    };
    for (const auto& [call, message] : cases) {
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find(message), std::string::npos) << call << " gave: " << error;
    }
    const std::string error = ErrorOf("(function() Test.Widget.Current = 1 end)()");
    EXPECT_NE(error.find("property 'Current' of 'Test.Widget' is read-only"), std::string::npos) << error;
    EXPECT_TRUE(lua.DoString("assert(getmetatable(W) == false)"));  // scripts cannot rewire handles
}

TEST_F(LuaExportTest, FieldsOfAHandleAreReadAndWrittenThroughTheObject) {
    current.emplace();
    // Set from C++ before the script runs, so that Before shows a read of the object and not of a
    // default.
    current->total = 3;
    ASSERT_TRUE(lua.DoString(R"(
        W = Test.Widget.Current
        Before = W.Total
        W.Total = 11
        After = W.Total
        Method = type(W.GetName)
    )"));
    EXPECT_EQ(lua.GetValue("Before").AsInteger(), 3);
    EXPECT_EQ(lua.GetValue("After").AsInteger(), 11);
    EXPECT_EQ(current->total, 11);
    EXPECT_EQ(lua.GetValue("Method").AsString(), "function");
    // Reading an unknown name gives nil, as with a Lua table, while assigning to one raises an
    // error in the cases below.
    EXPECT_TRUE(Eval("W.Unknown == nil").AsBoolean());
    // The assigned value counts as argument 1. A method name can be read from a handle but is not
    // a field, so assigning to it is refused in the same words as an unknown name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(function() W.Total = 'many' end)()", "bad argument #1 to 'Test.Widget.Total' (int expected, got string)"},
        {"(function() W.Unknown = 1 end)()", "'Test.Widget' has no field 'Unknown' to assign"},
        {"(function() W.GetName = 1 end)()", "'Test.Widget' has no field 'GetName' to assign"},
    };
    for (const auto& [call, message] : cases) {
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find(message), std::string::npos) << call << " gave: " << error;
    }
    // The refused 'many' must not have changed the value set by the script.
    EXPECT_EQ(current->total, 11);
    // The Widget itself still exists here; telling the binding is enough to kill the handle, for
    // fields as well as methods.
    lua.ReleaseObject(&*current);
    EXPECT_NE(ErrorOf("W.Total").find("the Test.Widget object was destroyed"), std::string::npos);
}

TEST_F(LuaExportTest, HandleOfADeadObjectFailsCleanly) {
    current.emplace();
    current->name = "old";
    ASSERT_TRUE(lua.DoString("Old = Test.Widget.Current"));
    // Must come before the reset: the binding knows the object by its address, and the optional
    // has to hold a value to give it.
    lua.ReleaseObject(&*current);
    current.reset();
    // A new object at the very same address gets a new handle; the old one stays dead.
    current.emplace();
    current->name = "new";
    // The dead handle is tried both as self and as an ordinary argument, since the two give
    // different messages.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Old:GetName()", "bad self to 'Test.Widget:GetName' (the Test.Widget object was destroyed)"},
        {"Test.Widget.Describe(Old)",
         "bad argument #1 to 'Test.Widget.Describe' (the Test.Widget object was destroyed)"},
    };
    for (const auto& [call, message] : cases) {
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find(message), std::string::npos) << call << " gave: " << error;
    }
    EXPECT_EQ(Eval("Test.Widget.Current:GetName()").AsString(), "new");
    // Both handles were made for the same address, so equality has to tell the objects apart by
    // more than that.
    EXPECT_FALSE(Eval("Test.Widget.Current == Old").AsBoolean());
    EXPECT_EQ(current->name, "new");
}

TEST_F(LuaExportTest, LiveCheckGuardsObjectsWhoseOwnerNeverReleases) {
    auto single = std::make_unique<Single>();
    EXPECT_EQ(Eval("Test.Single.Instance:Value()").AsInteger(), 7);
    ASSERT_TRUE(lua.DoString("S = Test.Single.Instance"));
    // No ReleaseObject here: the destructor clears Instance, and that alone makes the live check
    // fail.
    single.reset();
    EXPECT_NE(ErrorOf("S:Value()").find("(the Test.Single object was destroyed)"), std::string::npos);
    EXPECT_TRUE(Eval("Test.Single.Instance == nil").AsBoolean());
    // The heap may give the new object the old address, and the live check by itself would then
    // accept S again. The call above has already found S dead, and it has to stay so.
    single = std::make_unique<Single>();
    EXPECT_NE(ErrorOf("S:Value()").find("destroyed"), std::string::npos);  // retired for good
    EXPECT_EQ(Eval("Test.Single.Instance:Value()").AsInteger(), 7);
}

TEST_F(LuaExportTest, ModulesJoinExistingTablesAndRefuseOtherGlobals) {
    // A state of its own, so that the globals UI and Engine can exist before anything is exported.
    LuaState fresh;
    ASSERT_TRUE(fresh.DoString("UI = { kept = 1 } Engine = 5"));
    fresh.ExportModule("UI").Class<Calc>("Calc").Function("One", []() { return 1; });
    fresh.ExportModule("UI").Class<Calc>("Calc").Function("Two", []() { return 2; });
    LogCapture log;
    // Engine holds the number 5, so there is no table to join: the export is logged and dropped,
    // and the script's value stays.
    fresh.ExportModule("Engine").Class<Widget>("Widget").Function("Three", []() { return 3; });
    EXPECT_TRUE(log.Has(LogType::Error, "the global Engine is not a table"));
    ASSERT_TRUE(fresh.DoString("Sum = UI.kept + UI.Calc.One() + UI.Calc.Two()"));
    // 1 + 1 + 2 = 4 needs all three parts: the script's own field and the functions of both
    // exports, the second of which must add to Calc and not replace it.
    EXPECT_EQ(fresh.GetValue("Sum").AsInteger(), 4);
    EXPECT_EQ(fresh.GetValue("Engine").AsInteger(), 5);

    // A closed state takes registrations and does nothing with them.
    fresh.Close();
    EXPECT_NO_THROW(fresh.ExportModule("UI").Class<Calc>("Calc").Function("Four", []() { return 4; }));
    EXPECT_NO_THROW(fresh.ReleaseObject(&fresh));
}

TEST(LuaExportStateTest, ClosingFromInsideACallWaitsForTheCallToEnd) {
    // Held by pointer because a script function resets it while the state is running.
    auto lua = std::make_unique<LuaState>();
    int mark = 0;
    // Used for both states below. Close and Destroy capture the pointer variable by reference, so
    // they act on whichever state it holds when they are called.
    const auto exportTo = [&](LuaState& state) {
        state.ExportModule("Test")
            .Class<Calc>("Calc")
            .Function("Close", [&lua]() { lua->Close(); })
            .Function("Destroy", [&lua]() { lua.reset(); })
            .Function("Mark", [&mark](int value) { mark = value; });
    };
    exportTo(*lua);
    // The chunk goes on to its end; the state closes as the call returns.
    EXPECT_TRUE(lua->DoString("Test.Calc.Close() Test.Calc.Mark(1)"));
    EXPECT_EQ(mark, 1);
    EXPECT_FALSE(lua->IsOpen());
    // A closed state refuses the chunk, so mark keeps the 1 from before.
    EXPECT_FALSE(lua->DoString("Test.Calc.Mark(2)"));
    EXPECT_EQ(mark, 1);

    // The owner destroyed from inside: the call still finishes and answers.
    lua = std::make_unique<LuaState>();
    exportTo(*lua);
    ASSERT_TRUE(lua->DoString("function F() Test.Calc.Destroy() Test.Calc.Mark(3) return 5 end"));
    // Destroy empties the pointer in the middle of this call, yet Mark(3) and the return still
    // run. The results must not depend on the state, as they are read after its owner is gone.
    const auto results = lua->Call("F");
    EXPECT_EQ(lua, nullptr);
    EXPECT_EQ(mark, 3);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->at(0).AsInteger(), 5);
}

}  // namespace
