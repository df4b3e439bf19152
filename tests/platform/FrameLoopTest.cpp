/*
 * Checks the frame loop: the order in which it calls behaviour hooks, how it keeps time, and how
 * objects are destroyed, kept over scene loads, paused and quit. A recording behaviour writes each
 * hook call with its frame number into a list owned by the fixture, and most tests compare that
 * list with an exact sequence. Time comes from a clock that moves half a second per frame, so
 * expected values are exact. Objects live in the current scene, which the loop drives.
 */
#include "host/FrameLoop.h"

#include "common/LogCapture.h"
#include "host/Application.h"
#include "host/GameObject.h"
#include "host/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Points at the list of the running fixture and is null outside one, so a recording behaviour must
// not run without the fixture.
std::vector<std::string>* g_events = nullptr;

class Hooks : public Host::Behaviour {
public:
    explicit Hooks(std::string tag) : tag_(std::move(tag)) {}
    void Awake() override { Add("Awake"); }
    void Start() override { Add("Start"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Add("Quit"); }
    void OnDestroy() override { Add("Destroy"); }

private:
    // Builds entries such as "a:Start@1": tag, hook and the frame count at the time of the call.
    void Add(const std::string& what) {
        g_events->push_back(tag_ + ":" + what + "@" + std::to_string(Host::Time::frameCount()));
    }
    std::string tag_;
};

class FrameLoopTest : public ::testing::Test {
protected:
    FrameLoopTest() {
        g_events = &events;
        auto clock = std::make_unique<Host::SteppedClock>(0.5);
        stepped = clock.get();
        loop = std::make_unique<Host::FrameLoop>(std::move(clock));
    }
    ~FrameLoopTest() override {
        // The loop goes first, while g_events is still set, so that hooks called during its
        // teardown have a list to write to.
        loop.reset();
        g_events = nullptr;
    }
    std::vector<std::string> events;
    // Borrowed from the loop, which owns the clock; it is valid only as long as the loop lives.
    Host::SteppedClock* stepped;
    std::unique_ptr<Host::FrameLoop> loop;
};

TEST_F(FrameLoopTest, HookOrderWithinFrames) {
    Host::GameObject::Create("a")->AddComponent<Hooks>("a");
    EXPECT_EQ(events, (std::vector<std::string>{"a:Awake@0"}));
    // Awake has already run at frame 0, when the component was added. Start waits for the first
    // frame and comes right before the first Update, and it is not repeated in frame 2.
    loop->Step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"a:Awake@0", "a:Start@1", "a:Update@1", "a:LateUpdate@1", "a:Update@2",
                                                "a:LateUpdate@2"}));
}

TEST_F(FrameLoopTest, FrameTimeAndRealTime) {
    loop->Step(1);
    EXPECT_EQ(Host::Time::frameCount(), 1u);
    EXPECT_FLOAT_EQ(Host::Time::deltaTime(), 0.0f);
    loop->Step(3);
    EXPECT_FLOAT_EQ(Host::Time::deltaTime(), 0.5f);
    // The first frame has no delta, so four frames give 3 * 0.5 = 1.5 s of frame time, while real
    // time has moved 4 * 0.5 = 2.0 s and reaches 2.25 with the extra advance below.
    EXPECT_DOUBLE_EQ(Host::Time::time(), 1.5);
    stepped->Advance(0.25);  // real time moves within a frame; frame time does not
    EXPECT_FLOAT_EQ(Host::Time::realtimeSinceStartup(), 2.25f);
    EXPECT_DOUBLE_EQ(Host::Time::time(), 1.5);
}

TEST_F(FrameLoopTest, InactiveAndDisabledBehavioursAreSkipped) {
    auto* go = Host::GameObject::Create("off");
    // Deactivated before the component is added, so that Awake is held back. The child is active
    // itself but sits under an inactive parent, which holds its Awake back too.
    go->SetActive(false);
    go->AddComponent<Hooks>("off");
    auto* child = Host::GameObject::Create("child");
    child->transform()->SetParent(go->transform());
    child->AddComponent<Hooks>("child");
    auto* disabled = Host::GameObject::Create("d")->AddComponent<Hooks>("d");
    disabled->SetEnabled(false);
    // Drops what was recorded during setup, so the check that follows covers just the frame.
    events.clear();
    loop->Step(1);
    EXPECT_TRUE(events.empty());
    go->SetActive(true);  // wakes itself and its child
    EXPECT_EQ(events, (std::vector<std::string>{"off:Awake@1", "child:Awake@1"}));
}

TEST_F(FrameLoopTest, DestroyRetiresAtTheEndOfTheFrameWithChildren) {
    auto* parent = Host::GameObject::Create("p");
    parent->AddComponent<Hooks>("p");
    auto* child = Host::GameObject::Create("c");
    child->AddComponent<Hooks>("c");
    child->transform()->SetParent(parent->transform());
    // These references turn false once their object is gone, so they can be tested after the
    // destruction when the raw pointers can't be used.
    Host::Ref<Host::GameObject> parentRef(parent), childRef(child);
    loop->Step(1);
    events.clear();
    Host::GameObject::Destroy(parent);
    Host::GameObject::Destroy(parent);  // twice is once
    EXPECT_TRUE(parentRef && childRef);
    EXPECT_TRUE(parent->IsDestroying() && child->IsDestroying());
    loop->Step(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    // The list holds no Update for frame 2: objects marked for destruction are skipped during the
    // frame and then get Destroy, the parent before its child.
    EXPECT_EQ(events, (std::vector<std::string>{"p:Destroy@2", "c:Destroy@2"}));
}

TEST_F(FrameLoopTest, SceneLoadKeepsOnlyMarkedHierarchies) {
    auto* keep = Host::GameObject::Create("keep");
    auto* keptChild = Host::GameObject::Create("keptChild");
    keptChild->transform()->SetParent(keep->transform());
    Host::GameObject::DontDestroyOnLoad(keptChild);  // marks the root
    Host::Ref<Host::GameObject> gone(Host::GameObject::Create("gone"));
    // The load takes effect at once: the unmarked object is gone without a further step, unlike
    // one passed to Destroy.
    Host::Scene::Current().LoadEmpty();
    EXPECT_FALSE(gone);
    EXPECT_EQ(Host::Scene::Current().Find("keep"), keep);
    EXPECT_EQ(Host::Scene::Current().Find("keptChild"), keptChild);
}

TEST_F(FrameLoopTest, PauseResumeAndQuit) {
    Host::GameObject::Create("a")->AddComponent<Hooks>("a");
    loop->Step(1);
    events.clear();
    loop->SetPaused(true);
    loop->SetPaused(true);  // no change, no notice
    loop->SetPaused(false);
    loop->Quit();
    loop->Quit();
    loop->Step(1);  // after quit, nothing runs
    EXPECT_EQ(events, (std::vector<std::string>{"a:Pause@1", "a:Resume@1", "a:Quit@1", "a:Destroy@1"}));
    EXPECT_EQ(Host::Scene::Current().ObjectCount(), 0u);
}

TEST_F(FrameLoopTest, RunStopsAtTheFrameLimitOrAQuitRequest) {
    Host::GameObject::Create("a")->AddComponent<Hooks>("a");
    // Reaching the limit also quits the loop, so the last entry is a Destroy in frame 3 and not a
    // LateUpdate.
    loop->Run(3);
    EXPECT_EQ(Host::Time::frameCount(), 3u);
    EXPECT_EQ(events.back(), "a:Destroy@3");
}

class Quitter : public Host::Behaviour {
public:
    void Update() override {
        if (Host::Time::frameCount() == 2) Host::Application::Quit();
    }
};

TEST_F(FrameLoopTest, QuitRequestEndsTheRunAfterTheCurrentFrame) {
    Host::GameObject::Create("q")->AddComponent<Quitter>();
    // A limit of 0 means none, so the run ends only through the request made in frame 2.
    loop->Run(0);
    EXPECT_EQ(Host::Time::frameCount(), 2u);
    // The request is held by the application and outlives this loop, so leaving it set could end a
    // later test's run early.
    Host::Application::ClearQuitRequest();
}

class Thrower : public Host::Behaviour {
public:
    void Update() override { throw std::runtime_error("update broke"); }
};

TEST_F(FrameLoopTest, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    Testing::LogCapture logs;
    // The throwing object is created first, so the other one's Update is shown to run after the
    // failure. Two frames log two errors, which means a failed behaviour stays enabled and is
    // called again.
    Host::GameObject::Create("t")->AddComponent<Thrower>();
    Host::GameObject::Create("a")->AddComponent<Hooks>("a");
    events.clear();
    loop->Step(2);
    EXPECT_EQ(logs.Count(Host::LogType::Error), 2);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Update failed: update broke"));
    EXPECT_EQ(events,
              (std::vector<std::string>{"a:Start@1", "a:Update@1", "a:LateUpdate@1", "a:Update@2", "a:LateUpdate@2"}));
}

TEST(RealClockTest, NeverGoesBackwards) {
    Host::RealClock clock;
    double last = clock.Now();
    for (int i = 0; i < 1000; ++i) {
        const double now = clock.Now();
        // Equal readings are allowed, since two quick calls can fall within the same clock tick.
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
