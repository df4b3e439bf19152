// The host's particle emitter, trail ribbon and HTML colours: template decoding,
// emission by burst and rate, lifetime, one mesh per system, the ribbon's points.
#include "host/ParticleSystem.h"

#include "host/GameObject.h"
#include "host/HtmlColor.h"
#include "host/Scene.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlColorTest, FormsAndNames) {
    struct Case {
        const char* text;
        bool ok;
        Host::Color32 color;
    };
    // In the short forms each hex digit is doubled: #0F08 reads as 00 ff 00 88, and hex 88 is 136.
    // Without alpha digits the colour is opaque, 255. Names ignore case, and the refused texts
    // include digit counts of 0, 2 and 7.
    const Case cases[] = {{"#f00", true, {255, 0, 0, 255}},
                          {"#0F08", true, {0, 255, 0, 136}},
                          {"#336699", true, {51, 102, 153, 255}},
                          {"#33669980", true, {51, 102, 153, 128}},
                          {"Red", true, {255, 0, 0, 255}},
                          {"cyan", true, {0, 255, 255, 255}},
                          {"", false, {}},
                          {"#12", false, {}},
                          {"#1234567", false, {}},
                          {"#ggg", false, {}},
                          {"notacolour", false, {}},
                          {"#", false, {}}};
    for (const Case& c : cases) {
        // Half grey is the expected result of no accepted case, so a parser that writes before it
        // has checked the whole text is caught below.
        Host::Color out{0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(Host::ParseHtmlColor(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, static_cast<Host::Color>(c.color)) << c.text;
        } else {
            EXPECT_EQ(out, (Host::Color{0.5f, 0.5f, 0.5f, 0.5f})) << c.text;  // untouched
        }
    }
}

TEST(ParticleSystemTest, TemplatesDecodeOrAreRefusedWithAReason) {
    Host::ParticleTemplate t;
    // Both colour notations are used here: an HTML string for the start, and an array of four
    // fractions with alpha last for the end.
    ASSERT_TRUE(Host::ParseParticleTemplate(
        R"({"rate": 5, "burst": 3, "startColor": "#ff0000", "endColor": [0, 0, 1, 0.5], "gravity": [0, -2, 0]})", t));
    EXPECT_EQ(t.rate, 5.0f);
    EXPECT_EQ(t.burst, 3);
    EXPECT_EQ(t.startColor, (Host::Color{1, 0, 0, 1}));
    EXPECT_EQ(t.endColor, (Host::Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(t.gravity.y, -2.0f);
    EXPECT_EQ(t.lifetime, 1.0f);  // missing keys keep their defaults
    // These cover a wrong top-level type, cut-off JSON, a wrong value type, values outside their
    // range, an unreadable colour and a vector with a component missing. Both ends of maxParticles
    // are tried, 0 and 20000.
    for (const char* bad :
         {"[]", "{", R"({"rate": "fast"})", R"({"lifetime": 0})", R"({"maxParticles": 0})",
          R"({"maxParticles": 20000})", R"({"startColor": "#zz0000"})", R"({"gravity": [0, 1]})", R"({"burst": -1})"}) {
        Host::ParticleTemplate out;
        std::string why;
        EXPECT_FALSE(Host::ParseParticleTemplate(bad, out, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
        EXPECT_EQ(out.rate, Host::ParticleTemplate{}.rate) << bad;  // a refused template changes nothing
    }
}

TEST(ParticleSystemTest, ABurstThenARateLiveTheirLifetimeInOneMesh) {
    Host::ParticleTemplate t;
    t.burst = 4;
    t.rate = 10;
    t.lifetime = 0.5f;
    t.duration = 10;
    t.maxParticles = 8;
    Host::GameObject* object = Host::GameObject::Create("ps");
    auto* ps = object->AddComponent<Host::ParticleSystem>(t);
    EXPECT_TRUE(ps->isPlaying());  // plays on awake, burst first
    EXPECT_EQ(ps->particleCount(), 4);
    // 0.3 s at 10 per second gives 3 new particles on top of the burst of 4.
    ps->Simulate(0.3f);  // 3 more by rate
    EXPECT_EQ(ps->particleCount(), 7);
    // After 0.6 s the burst is past its 0.5 s lifetime, so 7 - 4 + 3 = 6. The dead must go before
    // the new ones are counted against the limit of 8; the other way round only one would fit and
    // 4 would be left.
    ps->Simulate(0.3f);  // the burst dies, 3 more are born, capped at 8 live
    EXPECT_EQ(ps->particleCount(), 6);
    Host::Drawable d;
    ASSERT_TRUE(ps->Collect(d));
    // Each particle is a quad of 4 vertices and two triangles, so 6 particles give 24 vertices and
    // 36 indices in a single mesh.
    EXPECT_EQ(d.mesh->vertices().size(), 6u * 4);
    EXPECT_EQ(d.mesh->indices().size(), 6u * 6);
    ps->Stop();
    // Stop ends the emission, and one second is longer than the 0.5 s lifetime, so the particles
    // still alive run out.
    ps->Simulate(1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->Collect(d));  // nothing to draw
    // Created objects belong to the current scene, so it is emptied here to keep them out of later
    // tests.
    Host::Scene::Current().Clear();
}

TEST(ParticleSystemTest, ARateBeyondAnyCountFillsTheSystemAndNoMore) {
    Host::ParticleTemplate t;
    t.rate = 6.7e17f;  // a template from outside: a frame's emission overflows an int
    t.lifetime = 1;
    t.maxParticles = 40;
    Host::GameObject* object = Host::GameObject::Create("ps");
    auto* ps = object->AddComponent<Host::ParticleSystem>(t);
    for (int i = 0; i < 3; ++i) {
        // One step asks for about 1.7e17 particles, so the amount has to be limited before it
        // becomes an int. The three steps add up to 0.75 s, less than the 1 s lifetime, so nothing
        // dies and the count stays at 40.
        ps->Simulate(0.25f);
        EXPECT_EQ(ps->particleCount(), 40);
    }
    Host::Scene::Current().Clear();
}

TEST(ParticleSystemTest, ATrailFollowsItsObjectAndClearForgetsItsPoints) {
    Host::GameObject* object = Host::GameObject::Create("trail");
    auto* trail = object->AddComponent<Host::TrailRenderer>();
    trail->time = 0.25f;
    for (int i = 0; i < 4; ++i) {
        // Each step moves the object and then lets the trail record it. After the fourth step the
        // points are 0.3, 0.2, 0.1 and 0 s old, and only the first is past the limit.
        object->transform()->SetPosition({static_cast<float>(i), 0, 0});
        trail->Simulate(0.1f);
    }
    // Points older than 0.25 s are gone: three remain, two vertices each.
    EXPECT_EQ(trail->positionCount(), 3);
    Host::Drawable d;
    ASSERT_TRUE(trail->Collect(d));
    EXPECT_EQ(d.mesh->vertices().size(), 6u);
    // The oldest point is now 0.21 s old, still within the limit, so a changed count could only
    // come from a point being added.
    trail->Simulate(0.01f);  // standing still adds no point
    EXPECT_EQ(trail->positionCount(), 3);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
    EXPECT_FALSE(trail->Collect(d));
    Host::Scene::Current().Clear();
}

}  // namespace
