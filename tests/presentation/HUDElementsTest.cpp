// Texts, images and bars on their canvases: glyph matching and placement, curve playback and
// recycling, frame steps, the bar's cut.
#include "presentation/HUDElements.h"

#include "HUDSprites.h"
#include "common/LogCapture.h"
#include "host/Scene.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// Canvas tests here build a small package in memory, hand it to a shared canvas through Initial,
// create an element, set it up, call Update and read back the mesh, the counters or the log.
// Initial comes first, because an element finds its glyphs, frames and curves in what the canvas
// holds. Mesh vertices come four to a quad in drawing order, so index 4 starts the second glyph or
// a bar's fill. Sizes follow from 100 pixels per world unit. The event test stands apart and needs
// no canvas.
HUDTextInfo Glyph(const std::string& key, std::shared_ptr<const Host::Sprite> sprite) {
    HUDTextInfo info;
    info.key = key;
    info.sprite = std::move(sprite);
    return info;
}

class HUDElementsTest : public ::testing::Test {
protected:
    // The canvases are singletons that outlive a test, so glyphs, curves and pooled elements would
    // reach the next test if they were not disposed here. A destructor also runs when an ASSERT
    // leaves the test early.
    ~HUDElementsTest() override {
        HUDTextCanvas::Instance()->Dispose();
        HUDImageCanvas::Instance()->Dispose();
        HUDProgressCanvas::Instance()->Dispose();
        Host::Scene::Current().Clear();
    }
    // Cells are cut from the left in order of creation, so the u values expected below depend on
    // which sprites a test made before.
    Testing::HudAtlas atlas;
};

TEST_F(HUDElementsTest, GlyphsMatchTheFirstKeyInPackageOrderAndFollowEachOtherCentred) {
    HUDTextCanvas& canvas = *HUDTextCanvas::Instance();
    Testing::LogCapture log;
    // The order of the entries matters: "Circle" stands before "C", and both fit at a capital C.
    // The entry without a key is logged and left out of the pattern.
    canvas.Initial({Glyph("1", atlas.Sprite("1", 20, 24)), Glyph("2", atlas.Sprite("2", 30, 24)),
                    Glyph("Circle", atlas.Sprite("c", 24, 24)), Glyph("", atlas.Sprite("e", 8, 8)),
                    Glyph("C", atlas.Sprite("C", 8, 8))});
    EXPECT_TRUE(log.Has(Host::LogType::Error, "empty key"));
    EXPECT_EQ(canvas.KeyPattern(), "1|2|Circle|C");
    HUDText* t = canvas.CreateHUD();
    // Matching runs from left to right and gives Circle, 1 and 2; the x fits no key and is dropped
    // without a gap.
    t->SetText("Circle12x");
    ASSERT_EQ(t->Glyphs().size(), 3u);
    EXPECT_EQ(t->Glyphs()[0]->key, "Circle");
    EXPECT_EQ(t->Glyphs()[1]->key, "1");
    EXPECT_EQ(t->Glyphs()[2]->key, "2");
    // Characters a regular expression would treat as special are plain text here.
    t->SetText("1.*2");
    EXPECT_EQ(t->Glyphs().size(), 2u);

    t->SetText("12");
    canvas.Update(0);
    const auto& v = canvas.Mesh()->vertices();
    ASSERT_EQ(v.size(), 8u);
    // The glyphs are 0.2 and 0.3 units wide, 0.5 together, so the line starts at -0.25, the second
    // glyph at -0.05, and the end lies at 0.25.
    EXPECT_NEAR(v[0].pos.x, -0.25f, 1e-6f);
    EXPECT_NEAR(v[4].pos.x, -0.05f, 1e-6f);
    EXPECT_NEAR(v[7].pos.x, 0.25f, 1e-6f);
}

TEST_F(HUDElementsTest, IgnoredKeysDrawWhiteAndTheRestInTheTextColour) {
    HUDTextCanvas& canvas = *HUDTextCanvas::Instance();
    canvas.Initial({Glyph("1", atlas.Sprite("1", 20, 24)), Glyph("Circle", atlas.Sprite("c", 24, 24))});
    HUDText* t = canvas.CreateHUD();
    t->AddIgnoreColorKey("Circle");
    t->SetColor({1, 0, 0, 1});
    // Set after the colour, which carries an alpha of its own.
    t->SetAlpha(0.5f);
    t->SetText("Circle1");
    canvas.Update(0);
    const auto& v = canvas.Mesh()->vertices();
    // An ignored key loses only the tint: it still fades with the text, 0.5 * 255 rounding to 128.
    EXPECT_EQ(v[0].color, Host::Color32(255, 255, 255, 128));
    EXPECT_EQ(v[4].color, Host::Color32(255, 0, 0, 128));
}

TEST_F(HUDElementsTest, CurvesDriveATextUntilTheLongestEndsThenItGoesBackToThePool) {
    HUDTextCanvas& canvas = *HUDTextCanvas::Instance();
    canvas.Initial({Glyph("1", atlas.Sprite("1", 20, 24))});
    canvas.RegisterCurve("move", Host::AnimationCurve::Linear(0, 0, 1.0f, 0.6f));
    canvas.RegisterCurve("alpha", Host::AnimationCurve::Linear(0, 1, 0.8f, 0));
    canvas.RegisterCurve("empty", Host::AnimationCurve());
    HUDText* t = canvas.CreateHUD();
    t->SetPosition({0, 2, 0});
    t->SetText("1");
    int updates = 0, finished = 0;
    t->OnUpdateEvent.Add([&](HUDText&) { ++updates; });
    t->OnFinishedEvent.Add([&] { ++finished; });

    // "missing" was never registered and starts nothing, while "empty" is registered and does
    // drive the scale. The duration is the longest curve's, 1.0 s against 0.8 s for alpha.
    t->PlayMove("move").PlayAlpha("alpha").PlayScale("missing").PlayScale("empty");
    EXPECT_EQ(t->AnimState(), HUDAnimState::Play);
    EXPECT_FLOAT_EQ(t->DurationTime(), 1.0f);
    canvas.Update(0.5f);
    // The curve's value is added to the height the text was placed at: 2 + 0.6 * 0.5.
    EXPECT_NEAR(t->Position().y, 2.3f, 1e-5f);
    // The alpha curve ends at 0.8 s, so 1 - 0.5 / 0.8 is left.
    EXPECT_NEAR(t->Alpha(), 0.375f, 1e-5f);
    EXPECT_EQ(t->Scale(), 0.0f) << "a curve without keys holds 0 and ends at 0 s";
    canvas.Update(0.55f);  // 1.05 s
    EXPECT_EQ(finished, 1);
    // The step that ends the text raises the finished event and not the update event.
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(t->IsDestroy());
    EXPECT_EQ(canvas.PoolCount(), 1u);

    // A text none of whose curves the canvas holds stays where it was put.
    HUDText* idle = canvas.CreateHUD();
    // The pool hands the same object out again, so a pointer kept past the end of a text may come
    // to name another one.
    EXPECT_EQ(idle, t);
    idle->SetText("1");
    idle->PlayMove("missing");
    canvas.Update(5.0f);
    EXPECT_EQ(idle->AnimState(), HUDAnimState::Idle);
    EXPECT_FALSE(idle->IsDestroy());
}

TEST(HUDEventTest, HandlersRemovedOrAddedWhileTheyRunTakeEffectFromTheNextInvocation) {
    HUDEvent<int> event;
    std::vector<std::string> calls;
    event.Remove(event.Add([&](int) { calls.push_back("removed"); }));
    int self = 0;
    self = event.Add([&](int n) {
        calls.push_back("once " + std::to_string(n));
        // The id is captured by reference because Add returns it only after the handler has been
        // built.
        event.Remove(self);
    });
    event.Add([&](int n) {
        calls.push_back("always " + std::to_string(n));
        // Added during the first invocation only, so it is heard once, in the second.
        if (n == 1) event.Add([&](int m) { calls.push_back("added " + std::to_string(m)); });
    });
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"once 1", "always 1", "always 2", "added 2"}));
    event.Clear();
    EXPECT_TRUE(event.empty());
}

TEST_F(HUDElementsTest, TextsMadeByAHandlerDuringTheUpdateStartOnTheNextOne) {
    HUDTextCanvas& canvas = *HUDTextCanvas::Instance();
    canvas.Initial({Glyph("1", atlas.Sprite("1", 20, 24))});
    canvas.RegisterCurve("move", Host::AnimationCurve::Linear(0, 0, 1, 1));
    HUDText* first = canvas.CreateHUD();
    first->SetText("1");
    first->PlayMove("move");
    std::vector<HUDText*> made;
    first->OnUpdateEvent.Add([&](HUDText&) {
        // Many creations inside one handler make the canvas take in new texts while it is still
        // walking the old ones.
        for (int i = 0; i < 64; ++i) {
            HUDText* t = canvas.CreateHUD();
            t->SetText("1");
            t->PlayMove("move");
            made.push_back(t);
        }
    });
    canvas.Update(0.1f);
    ASSERT_EQ(made.size(), 64u);
    EXPECT_EQ(made[0]->ElapseTime(), 0.0f);
    EXPECT_NEAR(first->ElapseTime(), 0.1f, 1e-6f);
}

TEST_F(HUDElementsTest, ImagesStepFramesAtTheirSpeed) {
    HUDImageCanvas& canvas = *HUDImageCanvas::Instance();
    HUDImageInfo info;
    info.key = "burn";
    for (int f = 0; f < 4; ++f) info.sprites.push_back(atlas.Sprite("burn" + std::to_string(f), 16, 16));
    canvas.Initial({info});
    HUDImage* image = canvas.CreateHUD();
    image->SetSkin("burn");
    image->SetPlaySpeed(2);
    canvas.Update(0);
    // At speed 2 a frame lasts 1/48 s; the small excess carries the time safely over the boundary.
    canvas.Update(1.0f / 48 + 1e-4f);
    EXPECT_EQ(image->FrameIndex(), 1);
    EXPECT_NEAR(canvas.Mesh()->vertices()[0].uv.x, 16.0f / 512, 1e-6f);
    // 0.1 s * 48 is 4.8, so four whole steps have passed and 4 mod 4 is frame 0.
    canvas.Update(0.1f - 1.0f / 48);  // 0.1 s in all: four frames, back where it started
    EXPECT_EQ(image->FrameIndex(), 0);
    image->SetPlaySpeed(0);
    canvas.Update(10);
    EXPECT_EQ(image->FrameIndex(), 0);
    // A skin the package lacks shows nothing and steps nothing.
    HUDImage* none = canvas.CreateHUD();
    none->SetSkin("missing");
    canvas.Update(1);
    EXPECT_EQ(none->GraphicWidth(), 0.0f);
}

TEST_F(HUDElementsTest, ABarsFillIsCutAtItsProgressEvenWhenTheSkinComesLast) {
    HUDProgressCanvas& canvas = *HUDProgressCanvas::Instance();
    HUDProgressInfo info;
    info.key = "normal";
    info.background = atlas.Sprite("bg", 100, 10);
    info.progress = atlas.Sprite("fill", 100, 10);
    canvas.Initial({info});
    HUDProgress* bar = canvas.CreateHUD();
    bar->SetPosition({1, 0, 0});
    bar->SetProgress(50);
    bar->SetSkin("normal");
    canvas.Update(0);
    // A reference, so the checks after later updates read the rebuilt vertices through it.
    const auto& v = canvas.Mesh()->vertices();
    ASSERT_EQ(v.size(), 8u);
    const float left = v[4].pos.x;
    // The bar is 1 unit wide and centred on x = 1.
    EXPECT_NEAR(left, 0.5f, 1e-6f);
    EXPECT_NEAR(v[5].pos.x - left, 0.5f, 1e-6f);
    EXPECT_NEAR(v[7].pos.x - left, 0.5f, 1e-6f);
    EXPECT_NEAR(v[1].pos.x - left, 1.0f, 1e-6f) << "the background stays whole";
    // The fill's cell spans u 100/512 to 200/512: cut halfway.
    EXPECT_NEAR(v[5].uv.x, 150.0f / 512, 1e-6f);
    EXPECT_NEAR(v[7].uv.x, 150.0f / 512, 1e-6f);
    EXPECT_NEAR(v[7].uv.y, 10.0f / 64, 1e-6f);

    bar->SetProgress(150);
    EXPECT_EQ(bar->Progress(), 100);
    canvas.Update(0);
    EXPECT_NEAR(v[5].pos.x - left, 1.0f, 1e-6f);
    EXPECT_NEAR(v[5].uv.x, 200.0f / 512, 1e-6f);
    bar->SetProgress(-5);
    EXPECT_EQ(bar->Progress(), 0);
    canvas.Update(0);
    // At zero the fill's quad has no width.
    EXPECT_NEAR(v[5].pos.x, left, 1e-6f);
}

}  // namespace
