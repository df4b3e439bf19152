// The Lua UI's hosted effects: a particle url reused or replaced on its holder, unsafe names refused,
// a one-shot skeleton's completion reaching Lua once however often it was played.
#include "app/UIEffects.h"

#include "common/LogCapture.h"
#include "gui/GObject.h"
#include "host/Asset.h"
#include "host/ParticleSystem.h"
#include "host/Scene.h"
#include "host/SkeletonAnimation.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives "glow" and "glow2" the same particle data, so in the tests only the url tells them apart.
// An unknown url yields null.
std::shared_ptr<const Host::Prefab> Templates(std::string_view url) {
    Host::PrefabNode root;
    root.name = std::string(url);
    if (url == "glow" || url == "glow2")
        root.components.push_back({"ParticleSystem", R"({"rate": 5, "startColor": "#ff0000"})"});
    else if (url == "hero_spine")
        root.components.push_back({"SkeletonAnimation", R"({"clips": {"win": 0.5}})"});
    else
        return nullptr;
    return std::make_shared<Host::Prefab>(std::string(url), root);
}

class UIEffectsTest : public ::testing::Test {
protected:
    // The current scene outlives a test, so it is emptied here. This body runs before the holder
    // member is destroyed.
    ~UIEffectsTest() override { Host::Scene::Current().Clear(); }
    Gui::GGraph holder;
};

TEST_F(UIEffectsTest, AParticleUrlIsReusedOnItsHolderAndAnotherReplacesIt) {
    UI::ParticleManager particles(&Templates);
    particles.Play(holder, "glow", {1, 1, 1}, "");
    Host::GameObject* first = UI::HostedEffects::Hosted(holder);
    ASSERT_NE(first, nullptr);
    // With false the object is only deactivated and stays hosted, which lets the next Play of the
    // same url wake it. With true, further down, the holder is left empty.
    particles.Stop(holder, false);
    EXPECT_FALSE(first->activeSelf());
    particles.Play(holder, "glow", {2, 2, 2}, "#00ff00");
    EXPECT_EQ(UI::HostedEffects::Hosted(holder), first);
    EXPECT_TRUE(first->activeSelf());
    auto* ps = first->GetComponent<Host::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    // The colour passed to Play wins over the template's red: "#00ff00" becomes {0, 1, 0, 1}.
    EXPECT_EQ(ps->startColor(), (Host::Color{0, 1, 0, 1}));
    EXPECT_EQ(ps->transform()->localScale(), (Host::Vector3{2, 2, 2}));
    particles.Play(holder, "glow2", {1, 1, 1}, "");
    // From here on the old object may be destroyed, so its pointer is compared but not
    // dereferenced.
    EXPECT_NE(UI::HostedEffects::Hosted(holder), first);
    EXPECT_EQ(particles.Count(), 1u);
    particles.Stop(holder, true);
    EXPECT_EQ(UI::HostedEffects::Hosted(holder), nullptr);
    EXPECT_EQ(particles.Count(), 0u);
}

TEST_F(UIEffectsTest, NamesThatLeaveTheEffectFolderAreRefused) {
    // This loader fails the test if it is called, so a name has to be refused before any load.
    UI::ParticleManager particles([](std::string_view) -> std::shared_ptr<const Host::Prefab> {
        ADD_FAILURE() << "an unsafe name reached the loader";
        return nullptr;
    });
    Testing::LogCapture log;
    // The last url starts inside the folder but climbs out: "a/../../b" comes down to "../b".
    for (const char* url : {"../secret", "/etc/passwd", "a/../../b"}) particles.Play(holder, url, {1, 1, 1}, "");
    EXPECT_EQ(UI::HostedEffects::Hosted(holder), nullptr);
    EXPECT_EQ(log.Texts(Host::LogType::Error).size(), 3u);
}

TEST_F(UIEffectsTest, AOneShotSkeletonCompletesOnceToLuaAfterRepeatedPlays) {
    std::vector<std::string> sent;
    UI::SpineManager spines(&Templates, [&](const std::string& name) { sent.push_back(name); });
    // If each Play added another completion handler, "win" would be sent three times.
    for (int i = 0; i < 3; ++i) spines.Play(holder, "hero_spine", "win", false);
    Host::GameObject* object = UI::HostedEffects::Hosted(holder);
    ASSERT_NE(object, nullptr);
    auto* skeleton = object->GetComponent<Host::TimedSkeletonAnimation>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->current(), "win");
    // The clip lasts 0.5: 0.3 falls short of its end, and the second step reaches 0.6 and passes
    // it.
    skeleton->Advance(0.3f);
    EXPECT_TRUE(sent.empty());
    skeleton->Advance(0.3f);
    EXPECT_EQ(sent, (std::vector<std::string>{"win"}));
    // A looping play sends nothing.
    spines.Play(holder, "hero_spine", "win", true);
    // Replaying the same url must keep the same component, since this pointer was fetched earlier.
    // Advancing by 2.0 passes the 0.5 clip's end several times, yet the count stays at 1.
    skeleton->Advance(2.0f);
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
