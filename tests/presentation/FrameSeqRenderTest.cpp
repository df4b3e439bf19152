/*
 * Drives single sprite-sequence instances through time and checks the record that each one keeps
 * in a render unit. A model is registered with the renderer for a layer, which gives the instance
 * its record; selecting a sequence and calling Update then move the frame index, and the frame
 * shows up as the record's offset and range. Speed, pause, colour, transform and sorting order are
 * checked along the same path. The last tests cover the record's life: disabling, removing,
 * disposing or destroying the instance takes it out of the unit, and re-enabling or registering
 * puts one back.
 */
#include "presentation/FrameSeqRender.h"

#include "common/LogCapture.h"
#include "common/SpriteAtlases.h"
#include "host/Matrix4x4.h"
#include "presentation/ClusterRenderManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Engine::ClusterRenderManager;
using Engine::FrameSeqRender;
using Engine::RenderLayer;
using Host::LogType;

// Frame f of every sequence has 3 * (f + 1) corners, so a record's range names its frame.
std::unique_ptr<Engine::FrameAnimComponent> Model(const std::shared_ptr<Host::Texture2D>& atlas) {
    // With four frames the ranges run 3, 6, 9, 12. The interval of 0.125 is exact in binary, so
    // sums and remainders of its multiples can be compared without rounding, even right at the
    // boundary.
    auto model = std::make_unique<Engine::FrameAnimComponent>();
    auto frames = [&atlas](int n) {
        std::vector<std::shared_ptr<const Host::Sprite>> keys;
        for (int f = 0; f < n; ++f) keys.push_back(Testing::CornerSprite(atlas, 3 * (f + 1)));
        return keys;
    };
    model->anims.push_back(Testing::Anim("loop4", frames(4), true, 0.125f));
    model->anims.push_back(Testing::Anim("once4", frames(4), false, 0.125f));
    model->anims.push_back(Testing::Anim("fast", frames(2), true, 0.01f));
    model->anims.push_back(Testing::Anim("none", {}, false, 0.125f));
    return model;
}

// Registers one sprite on the monster layer before each test. Members are destroyed in reverse
// order, so the sprite goes first and can still take its record out of a living renderer, and the
// renderer goes before the camera it points to.
class FrameSeqRenderTest : public ::testing::Test {
protected:
    FrameSeqRenderTest() {
        // The layer is set before registration, since that is where the record is placed; tests
        // later look for it in unit 0 of this layer.
        sprite.SetLayer(RenderLayer::RL_Monster);
        renderer.AddRenderComp(&sprite, model.get());
    }
    // Gives -1 when there is no record at all, as distinct from 0, which is a record that draws
    // nothing.
    int Range() const { return sprite.Entity() ? sprite.Entity()->range : -1; }

    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    ClusterRenderManager renderer{&camera};
    std::unique_ptr<Engine::FrameAnimComponent> model = Model(Testing::MakeAtlas(8, 8));
    FrameSeqRender sprite;
};

// The raw interval is first raised to at least 0.0167 and then divided by the speed: 0.01 at speed
// 2 gives 0.0167 / 2 = 0.00835, not 0.005. A speed of zero or below gives an infinite interval, so
// the frame holds.
TEST(FrameSeqRenderIntervalTest, IntervalFollowsRawIntervalAndSpeed) {
    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    ClusterRenderManager renderer(&camera);
    struct Case {
        float raw;
        float speed;
        float interval;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{0.01f, 1, 0.0167f}, Case{0.01f, 2, 0.00835f}, Case{0.1f, 1, 0.1f},
                          Case{0.1f, 0.5f, 0.2f}, Case{0.1f, 0, inf}, Case{0.1f, -1, inf}}) {
        // A new atlas each time: the unit resolves "a" to the atlas compiled last.
        auto atlas = Testing::MakeAtlas(8, 8);
        Engine::FrameAnimComponent model;
        model.anims.push_back(Testing::Anim("a", {Testing::CornerSprite(atlas, 3)}, true, c.raw));
        FrameSeqRender sprite;
        sprite.SetLayer(RenderLayer::RL_Hero);
        renderer.AddRenderComp(&sprite, &model);
        sprite.SetSpeed(c.speed);
        sprite.SetSequence(Util::FName("a"));
        // Infinity needs its own check: the difference of two infinities is not a number, so a
        // tolerance test could not pass.
        if (std::isinf(c.interval))
            EXPECT_TRUE(std::isinf(sprite.Interval())) << c.raw << " x" << c.speed;
        else
            EXPECT_NEAR(sprite.Interval(), c.interval, 1e-6) << c.raw << " x" << c.speed;
    }
}

TEST_F(FrameSeqRenderTest, OneFramePerUpdateWithTheRemainderCarried) {
    sprite.SetSequence(Util::FName("loop4"));
    EXPECT_EQ(Range(), 3);
    sprite.Update(0.375f);  // three intervals
    EXPECT_EQ(sprite.FrameIndex(), 1);
    EXPECT_FLOAT_EQ(sprite.Time(), 0.25f);
    EXPECT_EQ(Range(), 6);
    sprite.Update(0);
    EXPECT_EQ(sprite.FrameIndex(), 2);
    EXPECT_FLOAT_EQ(sprite.Time(), 0.125f);
    sprite.Update(0);  // exactly one interval left: the comparison is strict
    EXPECT_EQ(sprite.FrameIndex(), 2);
    EXPECT_EQ(Range(), 9);
    // Frames 0 and 1 lie before this one and take 3 and 6 corners, so frame 2 starts at 9.
    EXPECT_EQ(sprite.Entity()->offset, 3 + 6);
}

TEST_F(FrameSeqRenderTest, ALoopWrapsAndAOneShotEndsOnItsLastFrame) {
    sprite.SetSequence(Util::FName("loop4"));
    std::vector<int> frames;
    // The index is read before the update, so the list opens with frame 0. Each step of 0.15
    // passes one interval of 0.125, and the 0.025 left over each time does not add up to a second
    // interval within five steps.
    for (int i = 0; i < 5; ++i) {
        frames.push_back(sprite.FrameIndex());
        sprite.Update(0.15f);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_FALSE(sprite.HasReachEnd());

    sprite.SetSequence(Util::FName("once4"));
    // Six steps are more than four frames need; the extra ones must leave the index on 3 rather
    // than wrap or run past the end.
    for (int i = 0; i < 6; ++i) sprite.Update(0.2f);
    EXPECT_EQ(sprite.FrameIndex(), 3);
    EXPECT_TRUE(sprite.HasReachEnd());
    EXPECT_EQ(Range(), 12);
}

// Selecting the sequence that is already playing is harmless early on: a one-shot at frame 1 keeps
// its place. Once it stands on its last frame, the same call plays it again from 0 and clears the
// end flag. A loop keeps its frame either way.
TEST_F(FrameSeqRenderTest, ReselectingRestartsOnlyAOneShotPastFrameTwo) {
    sprite.SetSequence(Util::FName("once4"));
    sprite.Update(0.2f);
    ASSERT_EQ(sprite.FrameIndex(), 1);
    sprite.SetSequence(Util::FName("once4"));
    EXPECT_EQ(sprite.FrameIndex(), 1);
    for (int i = 0; i < 3; ++i) sprite.Update(0.2f);
    ASSERT_EQ(sprite.FrameIndex(), 3);
    ASSERT_TRUE(sprite.HasReachEnd());
    sprite.SetSequence(Util::FName("once4"));
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_FALSE(sprite.HasReachEnd());
    EXPECT_EQ(Range(), 3);

    sprite.SetSequence(Util::FName("loop4"));
    for (int i = 0; i < 3; ++i) sprite.Update(0.2f);
    sprite.SetSequence(Util::FName("loop4"));
    EXPECT_EQ(sprite.FrameIndex(), 3);
}

TEST_F(FrameSeqRenderTest, PauseAndZeroSpeedHoldTheFrame) {
    sprite.SetSequence(Util::FName("loop4"));
    sprite.SetPause(true);
    sprite.Update(0.25f);
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_FLOAT_EQ(sprite.Time(), 0.125f);  // paused time still passes intervals
    sprite.SetPause(false);
    sprite.SetSpeed(0);
    for (int i = 0; i < 3; ++i) sprite.Update(1);
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_FLOAT_EQ(sprite.Time(), 3.125f);
    sprite.SetSpeed(1);
    // The stored 3.125 seconds are far above one interval, yet restoring the speed advances just
    // one frame, so there is no jump after a long hold.
    sprite.Update(0);
    EXPECT_EQ(sprite.FrameIndex(), 1);
}

// Registration alone leaves the index at 0 with an empty range. The first update finds no frames
// to play, sets the index to -1 and reports the end; later updates keep it there until a sequence
// with frames is selected.
TEST_F(FrameSeqRenderTest, WithoutASequenceTheFirstUpdateParksTheInstance) {
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_EQ(Range(), 0);
    sprite.Update(0.5f);
    EXPECT_EQ(sprite.FrameIndex(), -1);
    EXPECT_TRUE(sprite.HasReachEnd());
    sprite.Update(0.5f);
    EXPECT_EQ(sprite.FrameIndex(), -1);
    // A sequence without frames parks it the same way.
    sprite.SetSequence(Util::FName("none"));
    sprite.Update(0.01f);
    EXPECT_EQ(sprite.FrameIndex(), -1);
    sprite.SetSequence(Util::FName("loop4"));
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_EQ(Range(), 3);
}

// A failed lookup must leave the playing sequence and its frame alone, because callers may ask for
// names that a model lacks.
TEST_F(FrameSeqRenderTest, AnUnknownSequenceIsLoggedAndChangesNothing) {
    Testing::LogCapture log;
    sprite.SetSequence(Util::FName("loop4"));
    sprite.Update(0.2f);
    sprite.SetSequence(Util::FName("walk"));
    EXPECT_TRUE(log.Has(LogType::Error, "Animation dont find,name:walk"));
    EXPECT_EQ(sprite.SeqName(), Util::FName("loop4"));
    EXPECT_EQ(sprite.FrameIndex(), 1);
    EXPECT_TRUE(sprite.HasAnimation("once4"));
    EXPECT_FALSE(sprite.HasAnimation("walk"));
    // This instance was never registered and so has no model to search. Its request is the second
    // logged error, and its index stays at -1.
    FrameSeqRender loose;
    loose.SetSequence(Util::FName("loop4"));
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_EQ(loose.FrameIndex(), -1);
}

// The alpha byte passed in is dropped and the slot carries the mode instead: 1 for multiply, 0 for
// add. That is why 7 becomes 1 and 200 becomes 0, also in the colour read back.
TEST_F(FrameSeqRenderTest, ColourBytesBecomeFloatsWithTheModeInAlpha) {
    sprite.SetMulColor({255, 255, 255, 7});
    EXPECT_EQ(sprite.Entity()->color, (Host::Vector4{1, 1, 1, 1}));
    sprite.SetAddColor({30, 0, 0, 200});
    EXPECT_EQ(sprite.Entity()->color, (Host::Vector4{30 / 255.0f, 0, 0, 0}));
    EXPECT_EQ(sprite.AddColor(), (Host::Color32{30, 0, 0, 0}));
}

// Position and scale are only marked as changed by their setters and reach the matrix in Update,
// which clears the mark. The sorting order goes into the record at once.
TEST_F(FrameSeqRenderTest, TransformAndOrderReachTheRecord) {
    sprite.SetPosition({1, 2, 0});
    sprite.SetScale({2, 2, 1});
    EXPECT_EQ(sprite.Entity()->matrix, Host::Matrix4x4::identity());  // written at the next update
    sprite.Update(0);
    EXPECT_EQ(sprite.Entity()->matrix, Host::Matrix4x4::TRS({1, 2, 0}, Host::Quaternion::identity(), {2, 2, 1}));
    EXPECT_FALSE(sprite.TransformUpdate());
    sprite.SetSortingOrder(12);
    EXPECT_EQ(sprite.Entity()->sortedOrder, 12);
}

// Disabling drops the record, so everything it showed must be kept by the instance and written
// again into the new one. The matrix is checked before any further Update, so re-enabling writes
// it directly.
TEST_F(FrameSeqRenderTest, ReEnablingMakesAFreshRecordThatKeepsOrderColourAndTransform) {
    sprite.SetSequence(Util::FName("loop4"));
    sprite.SetSortingOrder(7);
    sprite.SetAddColor({10, 20, 30, 0});
    sprite.SetPosition({3, 4, 0});
    sprite.Update(0.2f);
    const Engine::RenderUnit* unit = renderer.GetLayer(RenderLayer::RL_Monster)->GetRenderUnit(0);
    sprite.SetEnable(false);
    EXPECT_EQ(sprite.Entity(), nullptr);
    EXPECT_EQ(unit->Count(), 0);
    sprite.SetEnable(true);
    ASSERT_NE(sprite.Entity(), nullptr);
    EXPECT_EQ(unit->Count(), 1);
    EXPECT_EQ(sprite.Entity()->sortedOrder, 7);
    EXPECT_EQ(sprite.Entity()->color, (Host::Vector4{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0}));
    EXPECT_EQ(sprite.Entity()->matrix, Host::Matrix4x4::TRS({3, 4, 0}, Host::Quaternion::identity(), {1, 1, 1}));
    // The sequence restarts from frame 0, no longer looping until the owner says so.
    EXPECT_EQ(sprite.SeqName(), Util::FName("loop4"));
    EXPECT_EQ(sprite.FrameIndex(), 0);
    EXPECT_FALSE(sprite.IsLoop());
    sprite.Update(0);
    EXPECT_EQ(Range(), 3);
}

// Removing takes out the record but keeps the unit index, so enabling is enough to bring it back.
// Dispose also resets both indices to 255 and clears the sequence name, after which enabling has
// no unit to go to.
TEST_F(FrameSeqRenderTest, RemoveAndDisposeTakeTheRecordOut) {
    const Engine::RenderUnit* unit = renderer.GetLayer(RenderLayer::RL_Monster)->GetRenderUnit(0);
    sprite.SetSequence(Util::FName("loop4"));
    renderer.RemoveRenderComp(&sprite);
    EXPECT_EQ(unit->Count(), 0);
    EXPECT_EQ(sprite.UnitIndex(), 0);
    sprite.SetEnable(true);
    EXPECT_EQ(unit->Count(), 1);
    sprite.Dispose();
    EXPECT_EQ(unit->Count(), 0);
    EXPECT_EQ(sprite.UnitIndex(), 255);
    EXPECT_EQ(sprite.TextureIndex(), 255);
    EXPECT_TRUE(sprite.SeqName().IsEmpty());
    sprite.SetEnable(true);  // only a new registration brings it back
    EXPECT_EQ(unit->Count(), 0);
    renderer.AddRenderComp(&sprite, model.get());
    EXPECT_EQ(unit->Count(), 1);
    // Registering again keeps one record, not two.
    renderer.AddRenderComp(&sprite, model.get());
    EXPECT_EQ(unit->Count(), 1);
}

// Leaving the inner scope destroys `other` without a call to remove it, so its destructor has to
// take the record out; otherwise the unit would keep two.
TEST_F(FrameSeqRenderTest, AnInstanceDestroyedFirstTakesItsRecordWithIt) {
    const Engine::RenderUnit* unit = renderer.GetLayer(RenderLayer::RL_Monster)->GetRenderUnit(0);
    {
        FrameSeqRender other;
        other.SetLayer(RenderLayer::RL_Monster);
        renderer.AddRenderComp(&other, model.get());
        EXPECT_EQ(unit->Count(), 2);
    }
    EXPECT_EQ(unit->Count(), 1);
}

}  // namespace
