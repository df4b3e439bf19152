/*
 * Runs actors through their whole life: creation, ticking, recycling for reuse, and disposal. An
 * actor keeps lists of its components and passes each tick and enable change on to them, and a
 * game actor also carries a scene object that may arrive long after creation. Pawns build on this
 * with bone sockets for attached actors, turning, and a controller whose position they follow. The
 * tests need a live frame loop, which the fixture holds, and log component calls in one shared
 * list to check their order.
 */
#include "engine/world/Actor.h"

#include "engine/world/Component.h"
#include "engine/world/Controller.h"
#include "engine/world/GameActor.h"
#include "engine/world/Pawn.h"
#include "engine/world/PlayerController.h"
#include "host/Camera.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "presentation/AnimatorComponent.h"
#include "presentation/PawnRenderComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

// Nothing adds a probe to its actor by hand: constructing it with an owner registers it, and the
// interfaces it implements decide which of the actor's lists it joins.
class Probe : public Engine::Component, public Engine::IUpdate, public Engine::ILateUpdate, public Engine::IEnable {
public:
    Probe(Engine::Actor* ownerActor, std::string tag) : Engine::Component(ownerActor), tag_(std::move(tag)) {}
    void Update(float) override { g_calls.push_back(tag_ + ".Update"); }
    void LateUpdate(float) override { g_calls.push_back(tag_ + ".LateUpdate"); }
    void SetEnable(bool e) override { g_calls.push_back(tag_ + (e ? ".on" : ".off")); }
    void Dispose() override {
        g_calls.push_back(tag_ + ".Dispose");
        // The base call has to stay, so that the component's own teardown still runs after the
        // logging.
        Engine::Component::Dispose();
    }

private:
    std::string tag_;
};

// BeginPlay forwards to the base because the tests also read the state kept there, such as
// bBeginPlay; the other two overrides just count.
class CountingActor : public Engine::Actor {
public:
    int inits = 0, setups = 0, begins = 0;
    void Initialize() override { ++inits; }
    void Setup(const std::vector<std::any>&) override { ++setups; }
    void BeginPlay() override {
        Engine::Actor::BeginPlay();
        ++begins;
    }
};

class ActorTest : public ::testing::Test {
protected:
    ActorTest() { g_calls.clear(); }
    // As a fixture member the loop exists before the actors made in a test body and outlives them.
    // Its stepped clock lets a test decide when a frame passes.
    Host::FrameLoop loop{std::make_unique<Host::SteppedClock>()};
};

TEST_F(ActorTest, InitialiseOnceSetUpAndBeginOnEveryReuse) {
    CountingActor a;
    a.PostActorCreated({1, 2, 3}, Host::Quaternion::identity(), {});
    EXPECT_EQ(a.position, (Host::Vector3{1, 2, 3}));
    EXPECT_TRUE(a.bBeginPlay);
    // Destroyed retires the actor for reuse and does not free it. The next PostActorCreated clears
    // the recycled flag and runs Setup and BeginPlay again, but not Initialize, so per-use state
    // belongs in the former two.
    a.Destroyed();
    EXPECT_TRUE(a.Recycled());
    EXPECT_FALSE(a.Enabled());
    a.PostActorCreated({4, 5, 6}, Host::Quaternion::identity(), {});
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(a.setups, 2);
    EXPECT_EQ(a.begins, 2);
    EXPECT_FALSE(a.Recycled());
}

TEST_F(ActorTest, ComponentsAreUpdatedEnabledAndDisposedInOrder) {
    Engine::Actor a;
    // Null components are ignored, and the list is not even created for them, so code that reads
    // components directly must expect a null pointer.
    a.AddComponent(nullptr);
    a.RemoveComponent(nullptr);
    EXPECT_EQ(a.components, nullptr);
    Probe p1(&a, "1"), p2(&a, "2"), p3(&a, "3");
    a.Tick(0.1f);
    a.LateTick(0.1f);
    a.SetEnable(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1.Update", "2.Update", "3.Update", "1.LateUpdate", "2.LateUpdate",
                                                 "3.LateUpdate", "1.on", "2.on", "3.on"}));
    g_calls.clear();
    // Disposal leaves the lists null, not merely empty, and clears the owner in each component.
    // The probes go out of scope before the actor, and by then no longer point to it.
    a.Dispose();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1.Dispose", "2.Dispose", "3.Dispose"}));
    EXPECT_EQ(a.components, nullptr);
    EXPECT_EQ(a.updComponents, nullptr);
    EXPECT_EQ(a.lateUpdComponents, nullptr);
    EXPECT_EQ(a.enableComponents, nullptr);
    EXPECT_EQ(p1.Owner(), nullptr);
}

TEST_F(ActorTest, AComponentFreedBeforeItsOwnerLeavesTheLists) {
    Engine::Actor a;
    { Probe p(&a, "gone"); }
    a.Tick(0.1f);  // would reach a freed component otherwise
    // The component's destructor takes it out of the list, which stays allocated and empty, unlike
    // after Dispose.
    EXPECT_TRUE(a.components->empty());
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ActorTest, GameActorMirrorsItsSceneObjectOnceItArrives) {
    Engine::GameActor actor;
    std::vector<Host::GameObject*> loaded;
    struct Sink {
        std::vector<Host::GameObject*>* out;
        void OnLoaded(Host::GameObject* g) { out->push_back(g); }
    } sink{&loaded};
    actor.AddSceneObjectCallBack(Act<Host::GameObject*>(&sink, &Sink::OnLoaded));
    actor.PostActorCreated({1, 0, 0}, Host::Quaternion::identity(), {});
    EXPECT_NE(actor.renderComp, nullptr);
    EXPECT_FALSE(actor.Enabled());  // still loading: placement and enabling wait
    auto* go = Host::GameObject::Create("model");
    // The object starts inactive, so finding it active later shows that the actor switched it on.
    go->SetActive(false);
    // The arrival does what was held back: it tells the callback, moves the object to the actor's
    // position and enables both.
    actor.SetSceneObject(go);
    EXPECT_EQ(loaded, (std::vector<Host::GameObject*>{go}));
    EXPECT_TRUE(actor.Enabled());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform()->position(), (Host::Vector3{1, 0, 0}));
    actor.SetScale({2, 2, 2});
    EXPECT_EQ(go->transform()->localScale(), (Host::Vector3{2, 2, 2}));
    actor.SetEnable(false);
    EXPECT_FALSE(go->activeSelf());

    Host::Ref<Host::GameObject> ref(go);
    actor.Dispose();
    // A frame is stepped before the object is expected to be gone, so code must not count on it
    // vanishing within the Dispose call.
    loop.Step(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(actor.sceneObj(), nullptr);
}

// The actor was recycled while its object was still loading. Without hiding it on arrival, a model
// would stay in the scene with no actor in use behind it.
TEST_F(ActorTest, ARecycledActorsLateSceneObjectIsHidden) {
    Engine::GameActor actor;
    actor.PostActorCreated({}, Host::Quaternion::identity(), {});
    actor.Destroyed();
    auto* go = Host::GameObject::Create("late");
    actor.SetSceneObject(go);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(ActorTest, PawnSocketsAttachActorsToDummies) {
    Engine::Pawn pawn;
    pawn.PostActorCreated({10, 0, 0}, Host::Quaternion::identity(), {});
    EXPECT_NE(dynamic_cast<Engine::PawnRenderComponent*>(pawn.renderComp), nullptr);
    EXPECT_NE(dynamic_cast<Engine::AnimatorComponent*>(pawn.animComp), nullptr);
    auto* body = Host::GameObject::Create("body");
    // Sockets come from children whose names start with "dummy_" in either case, so "arm" is
    // passed over. The head appears twice and the later child wins, which leaves two sockets from
    // four children.
    for (const char* name : {"Dummy_Head", "arm", "dummy_hand", "Dummy_Head"}) {
        auto* child = Host::GameObject::Create(name);
        child->transform()->SetParent(body->transform(), false);
        child->transform()->SetLocalPosition({0, std::string(name) == "dummy_hand" ? 1.0f : 2.0f, 0});
    }
    Host::Transform* lastHead = body->transform()->GetChild(3);
    pawn.SetSceneObject(body);
    EXPECT_EQ(pawn.boneSockets.size(), 2u);
    EXPECT_EQ(pawn.boneSockets[Util::FName::HashOf("Dummy_Head")].tran.Get(), lastHead);

    Engine::GameActor weapon;
    weapon.PostActorCreated({}, Host::Quaternion::identity(), {});
    weapon.SetSceneObject(Host::GameObject::Create("weapon"));
    pawn.AttachToDummy(Util::FName("dummy_hand"), &weapon);
    // Attaching the same actor again must not list it twice, or a later detach could leave one
    // entry behind.
    pawn.AttachToDummy(Util::FName("dummy_hand"), &weapon);
    auto& socket = pawn.boneSockets[Util::FName::HashOf("dummy_hand")];
    EXPECT_EQ(socket.bindActors.size(), 1u);
    EXPECT_EQ(weapon.sceneObj()->transform()->parent(), socket.tran.Get());
    // The pawn stands at x = 10 and the hand lies 1 above its root, which gives (10, 1, 0) for the
    // weapon.
    EXPECT_EQ(weapon.sceneObj()->transform()->position(), (Host::Vector3{10, 1, 0}));
    EXPECT_EQ(weapon.parent, &pawn);

    Host::Vector3 pos;
    Host::Quaternion rot;
    pawn.DummyTransform("dummy_hand", pos, rot);
    EXPECT_EQ(pos, (Host::Vector3{10, 1, 0}));
    // An unknown name falls back to the pawn's own position instead of leaving the out values
    // untouched.
    pawn.DummyTransform("no_such", pos, rot);
    EXPECT_EQ(pos, pawn.position);

    weapon.Destroyed();  // leaves the socket and the pawn's hierarchy
    EXPECT_TRUE(socket.bindActors.empty());
    EXPECT_EQ(weapon.sceneObj()->transform()->parent(), nullptr);
    EXPECT_EQ(weapon.parent, nullptr);
}

// With no scene object there are no sockets to find, yet hasBoneSockets turns true, so the flag
// does not promise that a lookup will succeed. The actor still remembers its parent and the bone
// name it asked for.
TEST_F(ActorTest, AttachingToAMissingSocketRecordsTheParentOnly) {
    Engine::Pawn pawn;
    Engine::GameActor hat;
    pawn.AttachToDummy(Util::FName("dummy_head"), &hat);
    EXPECT_TRUE(pawn.hasBoneSockets);
    EXPECT_TRUE(pawn.boneSockets.empty());
    EXPECT_EQ(hat.parent, &pawn);
    EXPECT_EQ(hat.boneName, Util::FName("dummy_head"));
}

// Angles in degrees around the vertical axis.
struct TurnCase {
    float currentYaw, targetYaw, expectedYaw;
};

TEST_F(ActorTest, PawnTurnsTheShortWayAtItsSpeed) {
    // rotSpeed 10 degrees per second, 1 s ticks: at most 10 degrees per tick.
    for (const TurnCase& c :
         {TurnCase{0, 1, 1},      // exactly 1 degree snaps to the target
          TurnCase{0, 181, 350},  // 181 degrees: the short way, decreasing
          TurnCase{0, 90, 10}, TurnCase{90, 0, 80}, TurnCase{350, 10, 0}, TurnCase{10, 350, 0}, TurnCase{0, 5, 5}}) {
        Engine::Pawn pawn;
        pawn.rotation = Host::Transform::Euler(0, c.currentYaw, 0);
        pawn.SetRotationByTick(1.0f, Host::Transform::Euler(0, c.targetYaw, 0));
        // A yaw that should be 0 can come back as just under 360 through rounding in the
        // quaternion. Folding it to about 0 lets the turn from 350 towards 10, which ends at 360,
        // compare with an expected 0.
        float yaw = Host::Transform::EulerAngles(pawn.rotation).y;
        if (yaw > 359.99f) yaw -= 360.0f;
        EXPECT_NEAR(yaw, c.expectedYaw, 1e-2f) << c.currentYaw << " -> " << c.targetYaw;
    }
}

TEST_F(ActorTest, PawnFollowsItsController) {
    Engine::Pawn pawn;
    Engine::Controller ctrl;
    pawn.PostActorCreated({1, 0, 0}, Host::Quaternion::identity(), {});
    ctrl.Possess(&pawn);
    EXPECT_EQ(pawn.GetController(), &ctrl);
    EXPECT_EQ(ctrl.GetPawn(), &pawn);

    ctrl.position = {1, 0, 0};  // standing still on the pawn
    pawn.Tick(0.5f);
    EXPECT_EQ(pawn.velocity, Host::Vector3::zero());
    EXPECT_EQ(pawn.position, (Host::Vector3{1, 0, 0}));

    // The controller is 1 unit ahead and the tick lasts 0.5 s, so the velocity is 1 / 0.5 = 2 and
    // the pawn arrives within that tick. The animator gets the speed as a single number.
    ctrl.position = {2, 0, 0};
    pawn.Tick(0.5f);
    EXPECT_EQ(pawn.velocity, (Host::Vector3{2, 0, 0}));
    EXPECT_EQ(pawn.position, (Host::Vector3{2, 0, 0}));
    EXPECT_FLOAT_EQ(dynamic_cast<Engine::AnimatorComponent*>(pawn.animComp)->velocity, 2.0f);

    // Ending the controller has to cut the link on both sides, or the pawn would go on following a
    // recycled controller.
    ctrl.Destroyed();  // unpossesses
    EXPECT_EQ(pawn.GetController(), nullptr);
    EXPECT_EQ(ctrl.GetPawn(), nullptr);
    EXPECT_TRUE(ctrl.Recycled());
}

TEST_F(ActorTest, DeathAndRevivalDriveTheAnimator) {
    Engine::Pawn pawn;
    pawn.PostActorCreated({}, Host::Quaternion::identity(), {});
    auto* animator = dynamic_cast<Engine::AnimatorComponent*>(pawn.animComp);
    pawn.TakeDead(1.0f);
    EXPECT_TRUE(pawn.IsDead);
    pawn.TakeAlive();
    EXPECT_FALSE(pawn.IsDead);
    EXPECT_EQ(animator->triggers, (std::vector<std::string>{"die", "alive"}));
    // Dying and reviving together restart the animator once, not once each.
    EXPECT_EQ(animator->restarts, 1);
}

TEST_F(ActorTest, PlayerControllerViewAndPawn) {
    Engine::PlayerController pc;
    Engine::PlayerPawn pawn;
    EXPECT_EQ(pc.TickFunction_.TickType_, Engine::TickType::Tick_EveryFrame);
    pc.position = {5, 5, 5};
    Engine::ViewInfo view;
    // Without a pawn the view sits at the controller's own position; once one is possessed, the
    // pawn's position takes over.
    pc.CalcCamera(0.1f, view);
    EXPECT_EQ(view.location, (Host::Vector3{5, 5, 5}));
    pawn.position = {1, 1, 1};
    pc.Possess(&pawn);
    pc.CalcCamera(0.1f, view);
    EXPECT_EQ(view.location, (Host::Vector3{1, 1, 1}));
    EXPECT_EQ(pc.GetPlayerPawn(), &pawn);
    EXPECT_FALSE(pc.PawnDead());
    EXPECT_EQ(pc.CameraMgr(), nullptr);  // not a local player controller
    EXPECT_FALSE(pc.ShouldDestroyWhenPaused());
}

TEST_F(ActorTest, InCameraViewIncludesTheEdges) {
    Engine::GameActor actor;
    EXPECT_FALSE(actor.IsInCameraView());  // no camera
    auto* cam = Host::GameObject::Create("Main Camera")->AddComponent<Host::Camera>(true);
    // The orthographic size is half the view's height, and an aspect of 1 makes the half width
    // equal, so the view spans -1 to 1 on both axes. The corner (1, 1) counts as inside, while
    // 1.01 is out.
    cam->orthographicSize = 1.0f;
    cam->aspect = 1.0f;
    for (const auto& [pos, inside] : std::vector<std::pair<Host::Vector3, bool>>{{{0, 0, 0}, true},
                                                                                 {{1, 1, 0}, true},
                                                                                 {{-1, -1, 0}, true},
                                                                                 {{1.01f, 0, 0}, false},
                                                                                 {{0, -1.5f, 0}, false}}) {
        actor.position = pos;
        EXPECT_EQ(actor.IsInCameraView(), inside) << pos.x << "," << pos.y;
    }
}

}  // namespace
