#include "util/TimerManager.h"

#include "common/LogCapture.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One callback target per name: timers set with the same name share one callback.
struct Probe {
    std::string name;
    std::vector<std::string>* fired = nullptr;
    std::function<void()> action;
    void Fire() {
        fired->push_back(name);
        if (action) action();
    }
    Act<> Callback() { return Act<>(this, &Probe::Fire); }
};

class TimerManagerTest : public ::testing::Test {
protected:
    Probe& P(const std::string& name) {
        auto& probe = probes[name];
        if (!probe) probe = std::make_unique<Probe>(Probe{name, &fired, nullptr});
        return *probe;
    }
    // What fired during one tick.
    std::vector<std::string> TickAndTake(float delta) {
        fired.clear();
        timers.Tick(delta);
        EXPECT_EQ(timers.CurExecutingTimer(), nullptr);
        return fired;
    }

    Util::TimerManager timers;
    std::vector<std::string> fired;
    std::map<std::string, std::unique_ptr<Probe>> probes;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(TimerManagerTest, FiresOnlyOnceTheClockIsStrictlyPastTheExpiry) {
    struct Case {
        const char* what;
        float start, delay;
        std::vector<float> deltas;
        int firingTick;  // index into deltas
    };
    const std::vector<Case> cases = {
        {"clock reaching exactly 12.0 is not past it", 10, 2, {2, 0, 0.001f, 1}, 2},
        {"zero delay waits for a positive delta", 0, 0, {0, 0, 0.001f, 1}, 2},
        {"half a second in quarter steps", 0, 0.5f, {0.25f, 0.25f, 0.25f, 0.25f}, 2},
        {"negative delay is already past", 0, -1, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        Util::TimerManager manager;
        manager.Tick(c.start);
        manager.SetTimer(c.delay, P("f").Callback());
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            fired.clear();
            manager.Tick(c.deltas[i]);
            EXPECT_EQ(fired, static_cast<int>(i) == c.firingTick ? Names{"f"} : Names{}) << c.what << ", tick " << i;
        }
        EXPECT_EQ(manager.Timers().size(), 0) << c.what;
    }
}

TEST_F(TimerManagerTest, WalkFollowsListOrderThroughRemovalsByCallbacks) {
    struct Pending {
        std::string name;
        float delay;
        std::string clears;  // the callback this timer's callback clears, if any
    };
    struct Case {
        const char* what;
        std::vector<Pending> set;
        std::vector<float> deltas;
        std::vector<Names> firedPerTick;
    };
    const std::vector<Case> cases = {
        // Each fired timer is replaced by the last one, which is examined next: P, R, Q.
        {"all expired: list order as removals change it, not expiry order",
         {{"P", 3, ""}, {"Q", 1, ""}, {"R", 2, ""}},
         {5, 5},
         {{"P", "R", "Q"}, {}}},
        {"clears itself: removed once, the last timer still examined",
         {{"A", 0, "A"}, {"B", 10, ""}, {"C", 0, ""}},
         {1, 1, 20},
         {{"A", "C"}, {}, {"B"}}},
        {"clears a later timer", {{"R", 0, "T2"}, {"T1", 0, ""}, {"T2", 0, ""}}, {1, 20}, {{"R", "T1"}, {}}},
        {"clears an earlier timer", {{"T0", 10, ""}, {"R", 0, "T0"}, {"T2", 10, ""}}, {1, 20}, {{"R"}, {"T2"}}},
        // The last timer moves into position 0, behind the walk, and waits for the next tick.
        {"clears an earlier timer, the moved one is behind the walk",
         {{"T0", 10, ""}, {"R", 0, "T0"}, {"L", 0, ""}},
         {1, 1},
         {{"R"}, {"L"}}},
        {"same callback twice fires twice", {{"P", 1, ""}, {"P", 1, ""}}, {2, 2}, {{"P", "P"}, {}}},
        {"clearing a callback pending twice removes only the first",
         {{"S", 0, "P"}, {"P", 10, ""}, {"P", 10, ""}},
         {1, 20, 20},
         {{"S"}, {"P"}, {}}},
        {"clears a timer that is not pending", {{"A", 0, "Z"}, {"B", 0, ""}}, {1}, {{"A", "B"}}},
    };
    for (const Case& c : cases) {
        probes.clear();
        Util::TimerManager manager;
        for (const Pending& timer : c.set) {
            Probe& probe = P(timer.name);
            if (!timer.clears.empty()) {
                Probe* target = &P(timer.clears);
                probe.action = [&manager, target] { manager.ClearTimer(target->Callback()); };
            }
            manager.SetTimer(timer.delay, probe.Callback());
        }
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            fired.clear();
            manager.Tick(c.deltas[i]);
            EXPECT_EQ(fired, c.firedPerTick[i]) << c.what << ", tick " << i;
        }
        EXPECT_EQ(manager.Timers().size(), 0) << c.what;
    }
}

TEST_F(TimerManagerTest, TimersSetByACallbackJoinTheRunningWalkOnlyOnceExpired) {
    P("outer").action = [this] {
        timers.SetTimer(0, P("zero").Callback());   // expires at the current clock: not yet
        timers.SetTimer(-1, P("past").Callback());  // already past: fires in this walk
    };
    timers.SetTimer(0, P("outer").Callback());
    EXPECT_EQ(TickAndTake(1), (Names{"outer", "past"}));
    EXPECT_EQ(timers.Timers().size(), 1);
    EXPECT_EQ(TickAndTake(0), Names{});
    EXPECT_EQ(TickAndTake(0.001f), Names{"zero"});
    EXPECT_EQ(TickAndTake(1), Names{});
}

TEST_F(TimerManagerTest, ClearTimerOutsideATick) {
    timers.SetTimer(1, P("P").Callback());
    timers.SetTimer(1, P("Q").Callback());
    timers.SetTimer(1, P("P").Callback());

    timers.ClearTimer(Act<>());  // null: nothing
    timers.ClearTimer(P("other").Callback());
    EXPECT_EQ(timers.Timers().size(), 3);

    timers.ClearTimer(P("P").Callback());  // the first P; the second moves into its place
    EXPECT_EQ(timers.Timers().size(), 2);
    EXPECT_EQ(timers.Timers().buffer[0]->callback, P("P").Callback());
    EXPECT_EQ(TickAndTake(2), (Names{"P", "Q"}));

    // A handler built anew from the same object and method is the same callback.
    Probe copy = P("Q");
    timers.SetTimer(1, Act<>(&P("Q"), &Probe::Fire));
    timers.ClearTimer(copy.Callback());  // another object: no match
    timers.ClearTimer(Act<>(&P("Q"), &Probe::Fire));
    EXPECT_EQ(timers.Timers().size(), 0);
}

TEST_F(TimerManagerTest, ArgumentFormPassesItsParamAndIsNeverCleared) {
    struct Receiver {
        std::vector<int> seen;
        void On(const std::any& param) { seen.push_back(*std::any_cast<std::shared_ptr<int>>(param)); }
    } receiver;
    auto param = std::make_shared<int>(42);
    timers.SetTimer(1, Util::Delegate<void(const std::any&)>(&receiver, &Receiver::On), std::any(param));
    EXPECT_EQ(param.use_count(), 2);  // held until it fires

    // A null callback must not match the argument timer, whose no-argument callback is null.
    timers.ClearTimer(Act<>());
    timers.ClearTimer(P("P").Callback());
    EXPECT_EQ(timers.Timers().size(), 1);

    timers.Tick(2);
    EXPECT_EQ(receiver.seen, std::vector<int>{42});
    EXPECT_EQ(param.use_count(), 1);  // released once fired
    EXPECT_EQ(timers.Timers().size(), 0);
}

TEST_F(TimerManagerTest, FailingCallbacksAreLoggedAndTheWalkGoesOn) {
    Testing::LogCapture log;
    P("std").action = [] { throw std::runtime_error("boom"); };
    P("ours").action = [] { throw Util::InvalidOperationException("bad state"); };
    P("other").action = [] { throw 42; };
    timers.SetTimer(0, P("std").Callback());
    timers.SetTimer(0, P("ok1").Callback());
    timers.SetTimer(0, P("ours").Callback());
    timers.SetTimer(0, P("other").Callback());
    timers.SetTimer(0, Act<>());  // null: fails like a callback that throws
    timers.SetTimer(0, P("ok2").Callback());

    // Each removal moves the last timer into the freed position, which is examined next.
    EXPECT_EQ(TickAndTake(1), (Names{"std", "ok2", "other", "ours", "ok1"}));
    EXPECT_EQ(
        log.Texts(Host::LogType::Error),
        (Names{"TimerManager:Tick boom", "TimerManager:Tick Object reference not set to an instance of an object.",
               "TimerManager:Tick unknown exception", "TimerManager:Tick bad state"}));
    EXPECT_EQ(timers.Timers().size(), 0);
    EXPECT_EQ(TickAndTake(1), Names{});  // failed timers do not fire again
}

TEST_F(TimerManagerTest, CurrentTimerIsTheFiringRecordAndRecordsAreReused) {
    std::vector<const Util::TimerData*> records;
    P("P").action = [&] {
        records.push_back(timers.CurExecutingTimer());
        EXPECT_EQ(timers.CurExecutingTimer()->callback, P("P").Callback());
    };
    for (int round = 0; round < 3; ++round) {
        timers.SetTimer(0, P("P").Callback());
        EXPECT_EQ(TickAndTake(1), Names{"P"});
    }
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0], nullptr);
    EXPECT_EQ(records[1], records[0]);  // a fired record is recycled, not reallocated
    EXPECT_EQ(records[2], records[0]);
}

TEST_F(TimerManagerTest, ClockKeepsFramePrecisionAfterWeeksOfUptime) {
    // Three weeks of clock: a float clock here has a resolution of 0.125 s and never moves by a
    // 0.01 s frame, so the timer below would fire late or never.
    const float threeWeeks = 21.0f * 24 * 3600;
    timers.Tick(threeWeeks);
    timers.SetTimer(0.016f, P("frame").Callback());
    EXPECT_EQ(TickAndTake(0.01f), Names{});
    EXPECT_EQ(TickAndTake(0.01f), Names{"frame"});
    EXPECT_NEAR(timers.InternalTime(), 1814400.02, 1e-6);

    // A second one against a clock built from many frame-sized steps.
    Util::TimerManager stepped;
    stepped.Tick(threeWeeks);
    for (int i = 0; i < 1000; ++i) stepped.Tick(0.016f);
    EXPECT_NEAR(stepped.InternalTime(), 1814400.0 + 16.0, 1e-3);
    stepped.SetTimer(0.016f, P("late").Callback());
    fired.clear();
    stepped.Tick(0.017f);
    EXPECT_EQ(fired, Names{"late"});
}
