// Objects and their components: exact-type lookup, enable hooks in order, disposal.
#include "engine/battleworld/GObject.h"

#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IClear.h"
#include "engine/battleworld/IUpdateRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One log shared by all the probes, so a single comparison checks both which hooks ran and their
// order across objects.
std::vector<std::string> g_log;

// The hooks log through the virtual Name(), so a subclass that overrides just the name is told
// apart in the log while still running the inherited hooks.
class Probe : public Engine::BaseComponent<Engine::GObject> {
public:
    void Initial() override { g_log.push_back(Name() + ".Initial"); }
    void OnEnable() override { g_log.push_back(Name() + ".OnEnable"); }
    void OnDisable() override { g_log.push_back(Name() + ".OnDisable"); }
    void Start() override { g_log.push_back(Name() + ".Start"); }
    void Tick() override { g_log.push_back(Name() + ".Tick"); }
    void Dispose() override { g_log.push_back(Name() + ".Dispose"); }
    virtual std::string Name() const { return "A"; }
};
// It declares no Tick of its own, which makes it the case for a tick inherited from a component
// class.
class DerivedProbe : public Probe {
public:
    std::string Name() const override { return "B"; }
};
// It has no Tick and logs none of its enable hooks, so it leaves a trace just through the two
// interfaces. The cast to int keeps the logged delta short: 2.0f is written as "2".
class Renderer : public Engine::BaseComponent<Engine::GObject>, public Engine::IUpdateRender, public Engine::IClear {
public:
    void Update(float delta) override { g_log.push_back("R.Update " + std::to_string(static_cast<int>(delta))); }
    void Clear() override { g_log.push_back("R.Clear"); }
};

// The component is added inside OnInitial, before the object itself is enabled, so the log shows
// how the two enable sequences interleave.
class Thing : public Engine::GObject {
protected:
    void OnInitial() override {
        g_log.push_back("Thing.OnInitial");
        AddComponent<Probe>();
    }
    void OnEnable() override { g_log.push_back("Thing.OnEnable"); }
    void OnDisable() override { g_log.push_back("Thing.OnDisable"); }
};

class Other : public Engine::BaseEntity {};
// Tied to Other as its owner type, so that it can also be put on an object of a different type.
class OtherComponent : public Engine::EntityComponent<Other> {};

class GObjectTest : public testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
};

}  // namespace

// AddComponent enables the component at once, while its owner is still being set up. When Initial
// then enables the owner, the component is already on, so A.OnEnable appears once and not twice.
TEST_F(GObjectTest, InitialAddsComponentsThenEnablesWithoutSecondHooks) {
    Thing thing;
    thing.Initial();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Thing.OnInitial", "A.Initial", "A.OnEnable", "Thing.OnEnable"}));
    EXPECT_TRUE(thing.Enable());
    g_log.clear();
    thing.Initial();  // once only
    EXPECT_TRUE(g_log.empty());
}

TEST_F(GObjectTest, ComponentsAreFoundByExactTypeAndAddedOnce) {
    Thing thing;
    thing.Initial();
    Probe* a = thing.GetComponent<Probe>();
    ASSERT_NE(a, nullptr);
    g_log.clear();
    // Adding a type that is already present hands back the existing component instead of replacing
    // it or returning null.
    EXPECT_EQ(thing.AddComponent<Probe>(), a);
    EXPECT_TRUE(g_log.empty());  // no second Initial

    EXPECT_EQ(thing.GetComponent<DerivedProbe>(), nullptr);
    DerivedProbe* b = thing.AddComponent<DerivedProbe>();
    // Both pointers are compared as Probe*. The derived component counts as a type of its own, so
    // a Probe and a DerivedProbe live side by side, and the lookup of the base type still finds
    // the base one.
    EXPECT_NE(static_cast<Probe*>(b), a);
    EXPECT_EQ(thing.GetComponent<Probe>(), a);
    EXPECT_EQ(thing.Components().Count(), 2);
    EXPECT_EQ(b->Context(), &thing);

    g_log.clear();
    // Removal turns an enabled component off before disposing it, so OnDisable can still rely on
    // what Dispose releases. The derived component stays, since removal also goes by exact type.
    thing.RemoveComponent<Probe>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.OnDisable", "A.Dispose"}));
    EXPECT_EQ(thing.GetComponent<Probe>(), nullptr);
    EXPECT_EQ(thing.GetComponent<DerivedProbe>(), b);
}

TEST_F(GObjectTest, EnableRunsComponentsFirstAndOnlyOnChange) {
    Thing thing;
    thing.Initial();
    g_log.clear();
    thing.SetEnable(true);
    EXPECT_TRUE(g_log.empty());
    thing.SetEnable(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.OnDisable", "Thing.OnDisable"}));

    // Added while the owner is disabled: enabled at once, and no hook when the owner comes back.
    g_log.clear();
    thing.AddComponent<DerivedProbe>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.Initial", "B.OnEnable"}));
    g_log.clear();
    // B was switched on when it was added, so just A changes state here and runs its hook; the
    // owner's hook follows the components'.
    thing.SetEnable(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.OnEnable", "Thing.OnEnable"}));
}

TEST_F(GObjectTest, TickStartUpdateAndClearFollowTheFlags) {
    Thing thing;
    thing.Initial();
    thing.AddComponent<Renderer>();
    g_log.clear();
    // Each component is reached by one of the two calls: Probe has a Tick but no Update, Renderer
    // an Update but no Tick.
    thing.Tick();
    thing.Update(2.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.Tick", "R.Update 2"}));

    g_log.clear();
    thing.GetComponent<Probe>()->SetEnable(false);
    // Switching the probe off logs A.OnDisable, which is dropped here so that the next comparison
    // sees Start and Tick alone.
    g_log.clear();
    thing.Start();  // every component, whatever its flag
    thing.Tick();   // enabled components only
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.Start"}));

    g_log.clear();
    thing.SetEnable(false);
    g_log.clear();
    // The owner's flag overrules the rest: Start ignores a component's own flag, but does nothing
    // while the owner is disabled.
    thing.Start();
    thing.Tick();
    thing.Update(1.0f);
    EXPECT_TRUE(g_log.empty());
    thing.Clear();  // clearable components, whatever the flags
    EXPECT_EQ(g_log, (std::vector<std::string>{"R.Clear"}));
    thing.RemoveComponent<Renderer>();
    g_log.clear();
    thing.Clear();  // a removed one is cleared no more
    EXPECT_TRUE(g_log.empty());
}

// A tick passes by components without a Tick of their own; one inherited from a component class counts.
TEST_F(GObjectTest, TicksReachTheComponentsWithATickInOrderAlsoAfterARemoval) {
    Thing thing;
    thing.Initial();
    thing.AddComponent<Renderer>();
    thing.AddComponent<DerivedProbe>();
    g_log.clear();
    thing.Tick();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.Tick", "B.Tick"}));
    thing.RemoveComponent<Probe>();
    g_log.clear();
    thing.Tick();
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.Tick"}));
    // A component added again goes to the end of the order and does not regain its old place, so B
    // now ticks before A.
    thing.AddComponent<Probe>();
    g_log.clear();
    thing.Tick();
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.Tick", "A.Tick"}));
}

TEST_F(GObjectTest, DisposeRunsOnceAndDisabledObjectsSkipTheirOwnHook) {
    Thing thing;
    thing.Initial();
    thing.AddComponent<DerivedProbe>();
    g_log.clear();
    // The order differs from SetEnable(false), where the components go first. Here the owner's
    // hook runs first, and then each component is disabled and disposed as a pair before the next
    // one is touched.
    thing.Dispose();
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"Thing.OnDisable", "A.OnDisable", "A.Dispose", "B.OnDisable", "B.Dispose"}));
    EXPECT_TRUE(thing.IsDispose());
    g_log.clear();
    thing.Dispose();
    thing.SetEnable(true);  // never enabled again
    thing.Tick();
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(thing.Enable());
    // After disposal AddComponent returns null, so a caller that may hold a disposed object has to
    // check the result.
    EXPECT_EQ(thing.AddComponent<Probe>(), nullptr);
    EXPECT_EQ(thing.GetComponent<Probe>(), nullptr);

    Thing off;
    off.Initial();
    off.SetEnable(false);
    // The component is switched on alone under a disabled owner. Dispose then skips
    // Thing.OnDisable, because the owner is already off, but still runs A.OnDisable, because that
    // follows the component's own flag.
    off.GetComponent<Probe>()->SetEnable(true);
    g_log.clear();
    off.Dispose();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A.OnDisable", "A.Dispose"}));
}

TEST_F(GObjectTest, EntityComponentOwnerIsNullForAnotherType) {
    Thing thing;
    thing.Initial();
    // Adding the component to an object of the wrong type succeeds; the mismatch shows just as a
    // null Owner(), which code in such a component has to allow for.
    EXPECT_EQ(thing.AddComponent<OtherComponent>()->Owner(), nullptr);
    Other other;
    other.Initial();
    EXPECT_EQ(other.AddComponent<OtherComponent>()->Owner(), &other);
}
