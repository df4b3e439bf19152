/*
 * Checks how the dispatcher stores handlers under integer ids, matches them by exact signature and
 * runs them. Listeners append to one shared list, so a single comparison shows which handlers ran,
 * in what order and with what arguments, and a log capture shows which failures were written as
 * errors instead of thrown. The forms differ here: the one-argument DispatchEvent lets exceptions
 * through to its caller, while the other forms tested log them and return. Handlers refer to
 * listeners by address, so a listener has to outlive the dispatches that can reach it.
 */
#include "engine/EventDispatcher.h"

#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Engine::EventDefine;
using Engine::EventDispatcher;
using Host::LogType;

namespace {

// A plain struct passed by value, so that a handler signature with a user-defined type is covered
// too.
struct Vec3 {
    float x, y, z;
};

// Records every call into a shared log as "<name>:<arguments>".
struct Listener {
    // Borrowed, not owned: several listeners write to the same vector, which makes their relative
    // order visible.
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> sideEffect;  // run inside a handler, before it records

    // The side effect comes first, so a handler that unregisters itself or clears the dispatcher
    // still leaves its record afterwards. That record shows that the running call survived the
    // change.
    void Note(const std::string& what) {
        if (sideEffect) sideEffect();
        log->push_back(name + what);
    }
    void None() { Note(""); }
    void Int(int v) { Note(":" + std::to_string(v)); }
    void Text(std::string v) { Note(":" + v); }
    void Two(int a, std::string b) { Note(":" + std::to_string(a) + "," + b); }
    void Selected(bool picked, const char* hero, Vec3 pos) {
        // Only x is recorded, cut to an int: true, "hero" and {5, 0, 0} give ":T,hero,5".
        Note(std::string(":") + (picked ? "T" : "F") + "," + hero + "," + std::to_string(static_cast<int>(pos.x)));
    }
    // Records the sum, so 1, 2, 3, 4 gives ":10". Swapped arguments would not show here.
    void Four(int a, int b, int c, int d) { Note(":" + std::to_string(a + b + c + d)); }
    // Adds the length of the name to tell listeners apart by result: for 10, "a" returns 11 and
    // "bb" returns 12.
    int Plus(int v) {
        Note(":" + std::to_string(v));
        return v + static_cast<int>(name.size());
    }
    // The pointer leads into this listener's own string and is good only while the listener lives
    // and its name stays unchanged.
    const char* Name() {
        Note("");
        return name.c_str();
    }

    // The failing handlers throw before reaching Note, so they leave nothing in the shared list.
    void FailNone() { throw Util::InvalidOperationException("boom"); }
    void FailInt(int) { throw Util::InvalidOperationException("boom"); }
    void FailSelected(bool, const char*, Vec3) { throw Util::InvalidOperationException("boom"); }
    // An int has no what() and isn't caught as a std::exception, so this one exercises the
    // handling of arbitrary thrown values.
    void FailFour(int, int, int, int) { throw 42; }
    int FailPlus(int) { throw Util::InvalidOperationException("boom"); }
};

class EventDispatcherTest : public testing::Test {
protected:
    // The listener points at the fixture's list, and its side effect starts out empty.
    Listener Make(const std::string& name) { return Listener{&log, name, {}}; }

    // The two ERROR lines of one logged failure: its message, then a stack trace.
    void ExpectLoggedFailure(const std::string& messagePart) {
        const auto errors = capture.Texts(LogType::Error);
        // A failed assertion leaves only this helper, not the calling test, and then the capture
        // is not cleared either.
        ASSERT_EQ(errors.size(), 2u) << "expected exactly one logged failure";
        EXPECT_NE(errors[0].find(messagePart), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("at "), std::string::npos) << "second line is no stack trace: " << errors[1];
        // Starting again from zero lets a test check several failures one after another, with two
        // lines expected for each.
        capture.Clear();
    }

    Testing::LogCapture capture;
    EventDispatcher events;
    std::vector<std::string> log;
};

TEST_F(EventDispatcherTest, EveryFormRunsItsHandlersInRegistrationOrder) {
    Listener a = Make("a"), b = Make("b");
    events.Regist(101, Act<>(&a, &Listener::None));
    events.Regist(101, Act<>(&b, &Listener::None));
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.Regist(251, Act<int>(&b, &Listener::Int));
    // Here b is registered before a, which tells registration order apart from an order by name or
    // by listener.
    events.Regist(2, Act<int, std::string>(&b, &Listener::Two));
    events.Regist(2, Act<int, std::string>(&a, &Listener::Two));
    events.Regist(201, Act<bool, const char*, Vec3>(&a, &Listener::Selected));
    events.Regist(4, Act<int, int, int, int>(&a, &Listener::Four));

    events.DispatchEvent(101);
    events.DispatchEvent<int>(251, 7);
    events.DispatchEvent<int, std::string>(2, 3, "x");
    events.DispatchEvent<bool, const char*, Vec3>(201, true, "hero", Vec3{5, 0, 0});
    events.DispatchEvent<int, int, int, int>(4, 1, 2, 3, 4);
    events.DispatchEvent(999);  // no entry: nothing happens

    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a:7", "b:7", "b:3,x", "a:3,x", "a:T,hero,5", "a:10"}));
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

// The list a, b, a shows which duplicate goes: removing the last leaves a, b, whereas removing the
// first would leave b, a.
TEST_F(EventDispatcherTest, SameHandlerTwiceRunsTwiceAndOneUnregistrationRemovesTheLastOne) {
    Listener a = Make("a"), b = Make("b");
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.Regist(251, Act<int>(&b, &Listener::Int));
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.DispatchEvent<int>(251, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:1"}));

    log.clear();
    events.UnRegist(251, Act<int>(&a, &Listener::Int));  // built anew: equal by target and function
    events.DispatchEvent<int>(251, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));

    log.clear();
    events.UnRegist(251, Act<int>(&a, &Listener::Int));
    events.UnRegist(251, Act<int>(&a, &Listener::Int));      // not registered any more: no change
    events.UnRegist(251, Act<int>(&b, &Listener::FailInt));  // same target, other function: no change
    events.DispatchEvent<int>(251, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"b:3"}));
}

TEST_F(EventDispatcherTest, ChangesDuringADispatchApplyToLaterDispatchesOnly) {
    Listener a = Make("a"), b = Make("b"), c = Make("c");
    // Runs inside a's handler, while b is still waiting for its turn in the same dispatch. The
    // handlers are changed under the running loop, which must go on with the ones it started with.
    a.sideEffect = [&] {
        events.UnRegist(251, Act<int>(&b, &Listener::Int));
        events.Regist(251, Act<int>(&c, &Listener::Int));
    };
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.Regist(251, Act<int>(&b, &Listener::Int));

    events.DispatchEvent<int>(251, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1"}));  // b removed and c added mid-dispatch

    log.clear();
    // Without this, the second dispatch would register c once more and change what later
    // dispatches run.
    a.sideEffect = nullptr;
    events.DispatchEvent<int>(251, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "c:2"}));

    // A handler that empties the entry, or clears every entry, mid-dispatch: the rest still run now.
    log.clear();
    // After this the entry has no handlers. Dispatch 3 still reaches c, because c was registered
    // when it began, and dispatch 4 finds nobody.
    a.sideEffect = [&] {
        events.UnRegist(251, Act<int>(&a, &Listener::Int));
        events.UnRegist(251, Act<int>(&c, &Listener::Int));
    };
    events.DispatchEvent<int>(251, 3);
    events.DispatchEvent<int>(251, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a:3", "c:3"}));

    log.clear();
    // Clears the whole dispatcher from within b's handler, with c still to run for the same id.
    b.sideEffect = [&] { events.ClearEventListener(); };
    events.Regist(101, Act<>(&b, &Listener::None));
    events.Regist(101, Act<>(&c, &Listener::None));
    // Adds a hundred more entries for the clear to drop. The dispatch of 1000 further down stays
    // silent, which shows that they went along with the entry being dispatched.
    for (int id = 1000; id < 1100; ++id) events.Regist(id, Act<>(&a, &Listener::None));
    events.DispatchEvent(101);
    events.DispatchEvent(101);
    events.DispatchEvent(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
}

// The signature of an entry is binding only while it has handlers. Once the last one is gone, any
// form may be dispatched on the id and the next registration sets a new signature.
TEST_F(EventDispatcherTest, EmptiedEntryDoesNothingAndAcceptsAHandlerOfAnyType) {
    Listener a = Make("a");
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.UnRegist(251, Act<int>(&a, &Listener::Int));

    // No handler: no form fails, whatever its types.
    events.DispatchEvent(251);
    EXPECT_NO_THROW(events.DispatchEvent<std::string>(251, "x"));
    // The inner parentheses keep the comma between the template arguments from being read as a
    // separator of macro arguments.
    EXPECT_EQ((events.DispatchEventFn<int, int>(251, 1)), 0);
    EXPECT_NO_THROW(events.UnRegist(251, Act<>(&a, &Listener::None)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(capture.Count(LogType::Error), 0);

    events.Regist(251, Act<std::string>(&a, &Listener::Text));
    events.DispatchEvent<std::string>(251, "now text");
    EXPECT_EQ(log, (std::vector<std::string>{"a:now text"}));
    // The entry now belongs to string handlers, so the int form that suited it at first is the
    // mismatch.
    EXPECT_THROW(events.DispatchEvent<int>(251, 1), Util::InvalidCastException);
}

TEST_F(EventDispatcherTest, NullHandlersAreIgnored) {
    Listener a = Make("a");
    // Comes first on purpose: had it claimed the entry for handlers without arguments, the int
    // registration below would throw.
    events.Regist(251, Act<>());
    events.Regist(251, Act<int>(&a, &Listener::Int));  // the null handler did not fix the type
    events.Regist(251, Act<int>());
    events.UnRegist(251, Act<int>());
    events.UnRegist(251, Act<>());  // null of another type: ignored, not a mismatch
    // One record is expected, so neither null int handler was stored as a second one or took the
    // real handler away.
    events.DispatchEvent<int>(251, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5"}));
}

TEST_F(EventDispatcherTest, HandlerOfAnotherTypeIsRefusedAndLeavesTheEntryAsItWas) {
    Listener a = Make("a"), b = Make("b");
    events.Regist(251, Act<int>(&a, &Listener::Int));

    // Three registrations and two removals whose signature differs from the entry's int handler in
    // arguments or return type. A removal with the wrong signature is an error, unlike the removal
    // of a handler of the right type that isn't registered.
    const std::vector<std::function<void()>> refused = {
        [&] { events.Regist(251, Act<>(&b, &Listener::None)); },
        [&] { events.Regist(251, Act<std::string>(&b, &Listener::Text)); },
        [&] { events.RegistFn<int, int>(251, Fn<int, int>(&b, &Listener::Plus)); },
        [&] { events.UnRegist(251, Act<>(&a, &Listener::None)); },
        [&] { events.UnRegistFn<int, int>(251, Fn<int, int>(&a, &Listener::Plus)); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        try {
            refused[i]();
            // Reached only when the call did not throw. An exception of another type passes the
            // catch below and fails the test.
            ADD_FAILURE() << "case " << i << " was accepted";
        } catch (const Util::ArgumentException& e) {
            // The message has to name the event id, so that the clash can be traced to its entry.
            EXPECT_NE(std::string(e.what()).find("251"), std::string::npos) << e.what();
        }
    }

    // The original handler still runs exactly once: the refused calls neither removed it nor added
    // b.
    events.DispatchEvent<int>(251, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"a:9"}));
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

TEST_F(EventDispatcherTest, DispatchOfTheWrongTypeIsLoggedExceptByTheOneArgumentForm) {
    Listener a = Make("a");
    events.Regist(EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE, Act<int>(&a, &Listener::Int));
    const int id = EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE;

    // The entry holds an int handler and these forms ask for another signature. They log the
    // failed cast and return normally, the Fn forms with the default of their result type, 0 or
    // nullptr. The one-argument Fn form belongs to this group, unlike the one-argument
    // DispatchEvent.
    const std::vector<std::function<void()>> logged = {
        [&] { events.DispatchEvent(id); },
        [&] { events.DispatchEvent<int, int>(id, 1, 2); },
        [&] { events.DispatchEvent<int, int, int>(id, 1, 2, 3); },
        [&] { events.DispatchEvent<int, int, int, int>(id, 1, 2, 3, 4); },
        [&] { EXPECT_EQ(events.DispatchEventFn<int>(id), 0); },
        [&] { EXPECT_EQ((events.DispatchEventFn<int, int>(id, 1)), 0); },
        [&] { EXPECT_EQ((events.DispatchEventFn<int, int, int, int, const char*>(id, 1, 2, 3, 4)), nullptr); },
    };
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // Adds the case number to failures reported inside the helper, which otherwise would look
        // the same for all cases.
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_NO_THROW(logged[i]());
        ExpectLoggedFailure("Unable to cast");
    }

    EXPECT_THROW(events.DispatchEvent<std::string>(id, "x"), Util::InvalidCastException);
    // A long is not converted to the registered int; the mismatch throws just as a string does.
    EXPECT_THROW(events.DispatchEvent<long>(id, 1L), Util::InvalidCastException);  // types are exact
    EXPECT_TRUE(log.empty());
    // The two throwing calls wrote no error of their own: the failure reaches the caller or the
    // log, not both.
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

// For each id the failing handler stands between a and c, so a must have run and c must not. The
// forms differ only in where the exception ends up.
TEST_F(EventDispatcherTest, FailingHandlerEndsTheDispatch) {
    Listener a = Make("a"), c = Make("c"), bad = Make("bad");
    events.Regist(101, Act<>(&a, &Listener::None));
    events.Regist(101, Act<>(&bad, &Listener::FailNone));
    events.Regist(101, Act<>(&c, &Listener::None));
    events.Regist(251, Act<int>(&a, &Listener::Int));
    events.Regist(251, Act<int>(&bad, &Listener::FailInt));
    events.Regist(251, Act<int>(&c, &Listener::Int));
    events.Regist(201, Act<bool, const char*, Vec3>(&a, &Listener::Selected));
    events.Regist(201, Act<bool, const char*, Vec3>(&bad, &Listener::FailSelected));
    events.Regist(201, Act<bool, const char*, Vec3>(&c, &Listener::Selected));
    events.Regist(4, Act<int, int, int, int>(&a, &Listener::Four));
    events.Regist(4, Act<int, int, int, int>(&bad, &Listener::FailFour));
    events.Regist(4, Act<int, int, int, int>(&c, &Listener::Four));

    EXPECT_NO_THROW(events.DispatchEvent(101));
    ExpectLoggedFailure("boom");

    // This form hands the exception to its caller, and the zero count below shows that nothing was
    // logged on the way.
    EXPECT_THROW(events.DispatchEvent<int>(251, 1), Util::InvalidOperationException);
    EXPECT_EQ(capture.Count(LogType::Error), 0);

    // The hero collection raises 201 from its pointer handling and must go on after a failure.
    EXPECT_NO_THROW((events.DispatchEvent<bool, const char*, Vec3>(201, false, "h", Vec3{0, 0, 0})));
    ExpectLoggedFailure("boom");

    events.DispatchEvent<int, int, int, int>(4, 1, 1, 1, 1);  // throws a non-exception value
    ExpectLoggedFailure("Unknown exception");

    // One record of a for each of the four dispatches and none of c: the handlers after the
    // failing one were skipped even where the failure was only logged.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a:1", "a:F,h,0", "a:4"}));
}

TEST_F(EventDispatcherTest, FnFormsReturnTheLastResultOrTheDefault) {
    Listener a = Make("a"), bb = Make("bb"), bad = Make("bad");
    events.RegistFn<int, int>(7, Fn<int, int>(&a, &Listener::Plus));
    events.RegistFn<int, int>(7, Fn<int, int>(&bb, &Listener::Plus));
    events.RegistFn<const char*>(8, Fn<const char*>(&bb, &Listener::Name));

    // The 11 from a is dropped and 10 + 2 from bb is returned; the results are not added up.
    EXPECT_EQ((events.DispatchEventFn<int, int>(7, 10)), 12);  // both ran; the last one's result
    EXPECT_STREQ(events.DispatchEventFn<const char*>(8), "bb");
    EXPECT_EQ((events.DispatchEventFn<int, int>(70, 10)), 0);  // no entry
    EXPECT_EQ(events.DispatchEventFn<const char*>(80), nullptr);

    events.UnRegistFn<int, int>(7, Fn<int, int>(&bb, &Listener::Plus));
    // With bb gone, a is the last handler, so the result is 10 + 1.
    EXPECT_EQ((events.DispatchEventFn<int, int>(7, 10)), 11);

    // The one-argument Fn form logs like the others.
    events.RegistFn<int, int>(7, Fn<int, int>(&bad, &Listener::FailPlus));
    events.RegistFn<int, int>(7, Fn<int, int>(&bb, &Listener::Plus));
    // a runs first and returns 21, but the failure that follows discards it and the caller gets 0.
    // bb comes after the failing handler and is not run.
    EXPECT_EQ((events.DispatchEventFn<int, int>(7, 20)), 0);
    ExpectLoggedFailure("boom");
    EXPECT_EQ(log, (std::vector<std::string>{"a:10", "bb:10", "bb", "a:10", "a:20"}));
}

// Works on the shared dispatcher, so registrations made here outlast the test unless they are
// taken back.
TEST(EventDispatcherGlobalTest, OneDispatcherServesTheProgram) {
    EventDispatcher& global = EventDispatcher::Global();
    EXPECT_EQ(&global, &EventDispatcher::Global());

    std::vector<std::string> log;
    Listener a{&log, "a", {}};
    global.Regist(EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, Act<int>(&a, &Listener::Int));
    EventDispatcher::Global().DispatchEvent<int>(EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, 2);
    // The listener is a local variable, so its handler must leave the global dispatcher before the
    // test ends. The dispatch of 3 below shows that it is gone.
    global.UnRegist(EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, Act<int>(&a, &Listener::Int));
    EventDispatcher::Global().DispatchEvent<int>(EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, 3);
    EXPECT_EQ(log, std::vector<std::string>{"a:2"});
}

}  // namespace
