/*
 * Exercises coroutines that a behaviour starts and the frame loop resumes. The small coroutines
 * note a word and the current frame number in the recorder's log, and the tests compare that log
 * with exact text such as "b@2". Frames pass when a test calls Step, so the timing is fixed: a
 * routine started after Step(1) makes its first note at frame 1, and a NextFrame wait brings the
 * next one at frame 2. The loop, the recorder and its log are shared by the routines of one test.
 */
#include "host/Routine.h"

#include "common/LogCapture.h"
#include "host/Application.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the frame of each step of its routines.
class Recorder : public Host::Behaviour {
public:
    std::vector<std::string> log;
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Host::Time::frameCount())); }
};

// Time moves 0.1 s a frame from 0 at the first frame, so frame n runs at (n - 1) x 0.1 s: frame 4
// at 0.3 s.
class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        auto clock = std::make_unique<Host::SteppedClock>(0.1);
        loop = std::make_unique<Host::FrameLoop>(std::move(clock));
        rec = Host::GameObject::Create("rec")->AddComponent<Recorder>();
    }
    std::unique_ptr<Host::FrameLoop> loop;
    // Not owned here: the component belongs to its game object, so this pointer must not be used
    // once that object is retired.
    Recorder* rec;
};

Host::Routine Frames(Recorder* r) {
    r->Note("a");
    co_await Host::NextFrame{};
    r->Note("b");
    co_await Host::NextFrame{};
    r->Note("c");
}

Host::Routine EndOfFrames(Recorder* r) {
    r->Note("start");
    for (int i = 0; i < 2; ++i) {
        co_await Host::EndOfFrame{};
        r->Note("end");
    }
}

Host::Routine Wait(Recorder* r, float seconds) {
    co_await Host::Seconds{seconds};
    r->Note("waited");
}

// Holds the address of the caller's flag, not a copy, so later changes are seen; the flag must
// outlive the routine.
Host::Routine Condition(Recorder* r, const bool* flag) {
    co_await Host::Until{[flag] { return *flag; }};
    r->Note("cond");
}

// Waits a frame before it throws, so the exception rises while the loop resumes the routine and
// not inside StartRoutine.
Host::Routine Failing(Recorder* r) {
    co_await Host::NextFrame{};
    r->Note("throws");
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndNextFrameResumesOncePerFrame) {
    loop->Step(1);  // frame 1
    const auto id = rec->StartRoutine(Frames(rec));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@1"}));
    loop->Step(3);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@1", "b@2", "c@3"}));
    EXPECT_EQ(rec->RoutineCount(), 0u);
}

TEST_F(RoutineTest, EndOfFrameStartedDuringAFrameResumesAtThatFramesEnd) {
    loop->Step(1);
    rec->StartRoutine(EndOfFrames(rec));  // between frames: the next frame end is frame 2's
    loop->Step(2);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"start@1", "end@2", "end@3"}));
}

TEST_F(RoutineTest, SecondsCountFrameTime) {
    loop->Step(1);  // time 0
    // 0.25 s lies between the frames at 0.2 and 0.3, so the wait ends in the fourth frame, and
    // float rounding of the sum cannot move it to another one.
    rec->StartRoutine(Wait(rec, 0.25f));
    loop->Step(2);  // time 0.1, 0.2
    EXPECT_TRUE(rec->log.empty());
    loop->Step(1);  // time 0.3
    EXPECT_EQ(rec->log, (std::vector<std::string>{"waited@4"}));
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsOneFrame) {
    loop->Step(1);
    rec->StartRoutine(Wait(rec, 0.0f));
    EXPECT_TRUE(rec->log.empty());
    loop->Step(1);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"waited@2"}));
}

TEST_F(RoutineTest, ConditionIsCheckedEveryFrame) {
    bool flag = true;  // already true: still resumes on the next frame, not inside the start
    rec->StartRoutine(Condition(rec, &flag));
    EXPECT_TRUE(rec->log.empty());
    loop->Step(1);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"cond@1"}));

    flag = false;
    rec->log.clear();
    rec->StartRoutine(Condition(rec, &flag));
    // Frames 2 to 4 find the flag false; frame 5 is the first to find it true.
    loop->Step(3);
    EXPECT_TRUE(rec->log.empty());
    flag = true;
    loop->Step(1);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"cond@5"}));
}

TEST_F(RoutineTest, StopOneOrAll) {
    const auto a = rec->StartRoutine(Frames(rec));
    rec->StartRoutine(EndOfFrames(rec));
    EXPECT_EQ(rec->RoutineCount(), 2u);
    rec->StopRoutine(a);
    EXPECT_EQ(rec->RoutineCount(), 1u);
    rec->StopAllRoutines();
    EXPECT_EQ(rec->RoutineCount(), 0u);
    // Both routines left notes from their first steps, so the log is emptied to speak for the time
    // after the stop alone.
    rec->log.clear();
    loop->Step(3);
    EXPECT_TRUE(rec->log.empty());
}

Host::Routine StopsItself(Recorder* r) {
    co_await Host::NextFrame{};
    r->Note("stopping");
    r->StopAllRoutines();
    r->Note("still in step");  // the step finishes; the routine never resumes again
    co_await Host::NextFrame{};
    r->Note("never");
}

TEST_F(RoutineTest, ARoutineCanStopItselfFromInsideAStep) {
    loop->Step(1);
    rec->StartRoutine(StopsItself(rec));
    loop->Step(3);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"stopping@2", "still in step@2"}));
    EXPECT_EQ(rec->RoutineCount(), 0u);
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEndsAlone) {
    Testing::LogCapture logs;
    loop->Step(1);
    rec->StartRoutine(Failing(rec));
    rec->StartRoutine(Frames(rec));
    loop->Step(2);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "boom"));
    // The failing routine was started first and throws before the other resumes in frame 2, yet
    // "b" and "c" still come on time.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@1", "throws@2", "b@2", "c@3"}));
}

TEST_F(RoutineTest, RoutinesOfADestroyedObjectEndWithIt) {
    loop->Step(1);
    rec->StartRoutine(Frames(rec));
    // The raw pointer cannot tell that its object is gone; the reference turns false when that
    // happens.
    Host::Ref<Recorder> ref(rec);
    Host::GameObject::Destroy(rec->gameObject());
    EXPECT_TRUE(ref);  // retired at the end of the frame, not at once
    loop->Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(RoutineTest, InactiveObjectsRoutinesWait) {
    loop->Step(1);
    rec->StartRoutine(Frames(rec));
    rec->gameObject()->SetActive(false);
    // Frames 2 and 3 pass while the object is inactive. The pending wait is held, not dropped, so
    // "b" comes in frame 4.
    loop->Step(2);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@1"}));
    rec->gameObject()->SetActive(true);
    loop->Step(1);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@1", "b@4"}));
}

}  // namespace
