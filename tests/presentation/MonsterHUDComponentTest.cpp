// The monster HUD: damage-number slots and their placement, criticals, slot reuse by battle time, the HP
// bar (made late, no maximum, rising to the top), reference-counted state icons, the row limit, and the
// battle's icon pool.
#include "presentation/MonsterHUDComponent.h"

#include "ActorViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Quor::Monster;
using Quor::MonsterHUDComponent;

// Puts monsters on a lane, feeds damage numbers and state icons to their HUD component, and reads
// the outcome from the battle-wide canvases and the icon pool. Damage slots are timed by the
// battle clock, which the tests move with SetCorrectFrameRate, while the bar's smoothing and the
// icon row are checked after view frames run with Frames. The canvases and the pool are shared by
// all monsters of a battle, so counts taken from them cover more than one component.
class MonsterHUDComponentTest : public Testing::ActorViewFixture {
protected:
    static MonsterHUDComponent& Hud(Monster* m) { return *m->GetComponent<MonsterHUDComponent>(); }
    // Relies on the newest text standing last in the canvas, and needs at least one text to exist.
    static const Engine::HUDText& LastText() { return *Engine::HUDTextCanvas::Instance()->Huds().back(); }
    static std::size_t TextCount() { return Engine::HUDTextCanvas::Instance()->Huds().size(); }
};

TEST_F(MonsterHUDComponentTest, SixHitsFillSixSlotsStackedAndShiftedAndTheSeventhIsRefused) {
    for (const int facing : {1, 5}) {
        MakeLaneWorld();
        Monster* m = Add(1, 0, 1, 100, 1000);
        m->SmoothDirIndex = facing;
        const Host::Vector3 top = m->GetTopViewPos();
        // At facing 5 the numbers do not climb at all. At facing 1 each slot is 0.2 higher, so
        // slot 5 sits 1.0 above the top.
        const float step = facing == 5 ? 0.0f : 0.2f;
        // Slots 0 and 3 stay centred, 1 and 5 go left, 2 and 4 go right.
        const float expectedDx[] = {0, -0.15f, 0.15f, 0, 0.15f, -0.15f};  // odd to the left, even to the right
        for (int k = 0; k < 6; ++k) {
            ASSERT_TRUE(Hud(m).PlayHUDDamage(10 + k, false));
            const Engine::HUDText& text = LastText();
            EXPECT_EQ(text.Text(), std::to_string(10 + k));
            EXPECT_NEAR(text.Position().x - top.x, expectedDx[k], 1e-5f) << k;
            EXPECT_NEAR(text.Position().y - top.y, k * step, 1e-5f) << k;
        }
        const std::size_t made = TextCount();
        // The battle clock has not moved since the first hit, so none of the six slots has come
        // free. The refusal must also leave no text behind on the canvas.
        EXPECT_FALSE(Hud(m).PlayHUDDamage(99, false));
        EXPECT_EQ(TextCount(), made);
        EXPECT_TRUE(Hud(m).showHpBar);
        // LastText and TextCount read the shared canvas, so the texts of this pass are thrown away
        // before the other facing is tried.
        Engine::HUDTextCanvas::Instance()->Dispose();
        MakeHud();
    }
}

TEST_F(MonsterHUDComponentTest, ACriticalInSlotTwoIsYellowCircledTwiceAsHighAndFartherRight) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    const Host::Vector3 top = m->GetTopViewPos();
    Hud(m).PlayHUDDamage(1, false);
    Hud(m).PlayHUDDamage(2, false);
    ASSERT_TRUE(Hud(m).PlayHUDDamage(123, true));
    const Engine::HUDText& text = LastText();
    EXPECT_EQ(text.Text(), "Circle123");
    EXPECT_EQ(text.Color(), (Host::Color{1, 1, 0, 1}));
    // A plain number in slot 2 would be 2 x 0.2 = 0.4 up and 0.15 to the right; the critical
    // doubles both.
    EXPECT_NEAR(text.Position().y - top.y, 0.8f, 1e-5f);
    EXPECT_NEAR(text.Position().x - top.x, 0.3f, 1e-5f);  // the middle of 0.2 to 0.4
    // "Circle" counts as one glyph in front of the three digits, so the nine characters of the
    // text make four glyphs.
    ASSERT_EQ(text.Glyphs().size(), 4u);
    EXPECT_EQ(text.Glyphs()[0]->key, "Circle");
}

TEST_F(MonsterHUDComponentTest, ASlotIsFreeOnlyMoreThan700MsOfBattleTimeAfterItsUse) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    const float top = m->GetTopViewPos().y;
    Hud(m).PlayHUDDamage(1, false);  // slot 0 at 0 ms
    // One battle frame is 100 ms. Exactly 700 ms is not yet enough, so the next hit must pass over
    // slot 0.
    world->SetCorrectFrameRate(7);   // 700 ms
    Hud(m).PlayHUDDamage(2, false);
    EXPECT_NEAR(LastText().Position().y - top, 0.2f, 1e-5f);  // slot 1
    world->SetCorrectFrameRate(8);                            // 800 ms
    // Slot 0 was used 800 ms ago and is free, slot 1 only 100 ms ago and is not.
    Hud(m).PlayHUDDamage(3, false);
    EXPECT_NEAR(LastText().Position().y - top, 0.0f, 1e-5f);  // slot 0 again
    // Reuse overwrites the slot's time, so its wait starts again from 800 ms.
    EXPECT_EQ(Hud(m).hudsTime.at(0), 800);
}

TEST_F(MonsterHUDComponentTest, AMiniCampShowsNoHudAndABarIsMadeOnceTheCampIsNormal) {
    MakeLaneWorld(1000);  // camps are shown small only in melee battles
    data->SetCampState(0, CampState::Mini);
    Monster* m = Add(1, 0, 1, 100, 1000);
    MonsterHUDComponent& view = Hud(m);
    const std::size_t texts = TextCount();
    // True with no text made: a hidden HUD is not a refusal, unlike the false returned when the
    // slots are full.
    EXPECT_TRUE(view.PlayHUDDamage(5, false));
    view.PlayHUDState("i1", true);
    Frames(2);
    EXPECT_EQ(TextCount(), texts);
    EXPECT_TRUE(view.States().empty());
    EXPECT_EQ(view.HpBar(), nullptr);
    m->SetEnable(false);  // the hooks find no bar
    m->SetEnable(true);

    data->SetCampState(0, CampState::Normal);
    // The hit taken while the camp was small left no bar behind, so this one has to make it.
    view.PlayHUDDamage(5, false);
    ASSERT_NE(view.HpBar(), nullptr);
    Frames(1);
    EXPECT_TRUE(view.HpBar()->Enable());
    EXPECT_EQ(view.HpBar()->Skin(), "normal");
    EXPECT_NEAR(view.HpBar()->Position().y, m->ViewPos.y + m->Scale * m->height, 1e-5f);
}

TEST_F(MonsterHUDComponentTest, TheBarFollowsHpRisesAllTheWayAndAMonsterWithoutMaximumKeepsItsValue) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 200, 1000);
    MonsterHUDComponent& view = Hud(m);
    view.PlayHUDDamage(100, false);
    m->SetHp(61);
    world->SetCorrectFrameRate(1);
    // 61 of 200 is 30.5 percent, held as the whole number 30.
    EXPECT_EQ(view.targetHpProgress, 30);
    Frames(120);
    EXPECT_EQ(view.smoothHpProgress, 30);  // falling: exactly the target
    EXPECT_EQ(view.HpBar()->Progress(), 30);
    m->SetHp(200);
    world->SetCorrectFrameRate(2);
    int previous = view.smoothHpProgress;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        EXPECT_GE(view.smoothHpProgress, previous);
        EXPECT_LE(view.smoothHpProgress, 100);
        previous = view.smoothHpProgress;
    }
    // The loop's bounds would also hold for a bar that stalls at 99, so the end value is checked
    // exactly.
    EXPECT_EQ(view.smoothHpProgress, 100);  // rising: reaches the top too

    Monster* unknown = Add(1, 0, 2, 0, 1000);  // no maximum
    Hud(unknown).PlayHUDDamage(1, false);
    world->SetCorrectFrameRate(3);
    // With a maximum of 0 there is no percentage to work out; the target stays at 100 instead of
    // falling to empty.
    EXPECT_EQ(Hud(unknown).targetHpProgress, 100);
    Frames(10);
    EXPECT_EQ(Hud(unknown).HpBar()->Progress(), 100);
}

TEST_F(MonsterHUDComponentTest, StatesSharingAnIconShowItOnceAndTheLastEndingFreesItToThePool) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    MonsterHUDComponent& view = Hud(m);
    view.PlayHUDState("i1", true);
    view.PlayHUDState("i1", true);
    ASSERT_EQ(view.States().size(), 1u);
    Engine::HUDImage* image = view.States()[0]->Image();
    // Two starts share one entry and raise its count to 2. The first ending takes it to 1 and the
    // icon stays; the second takes it to 0, which removes the entry, hides the image and puts it
    // in the pool.
    EXPECT_EQ(view.States()[0]->referenceCount, 2);
    EXPECT_TRUE(image->Enable());
    view.PlayHUDState("i1", false);
    EXPECT_EQ(view.States().size(), 1u);
    EXPECT_TRUE(image->Enable());
    view.PlayHUDState("i1", false);
    EXPECT_TRUE(view.States().empty());
    EXPECT_FALSE(image->Enable());
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i1"), 1u);
    view.PlayHUDState("i1", false);  // no state holds it: nothing changes
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i1"), 1u);
    // The pooled icon is reused.
    view.PlayHUDState("i1", true);
    EXPECT_EQ(view.States()[0]->Image(), image);
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i1"), 0u);
}

TEST_F(MonsterHUDComponentTest, ASixthIconEvictsTheOldestAndTheRowStaysCentred) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    MonsterHUDComponent& view = Hud(m);
    for (int i = 0; i < 6; ++i) view.PlayHUDState("i" + std::to_string(i), true);
    ASSERT_EQ(view.States().size(), 5u);
    EXPECT_EQ(view.States()[0]->Skin(), "i1");
    EXPECT_EQ(view.States()[4]->Skin(), "i5");
    // The row holds five. Adding i5 pushes out i0, which lands in the pool under its own name, and
    // the others move up one index.
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i0"), 1u);
    Frames(1);
    const Host::Vector3 top = m->GetTopViewPos();
    const float w = view.States()[0]->Image()->GraphicWidth();
    ASSERT_GT(w, 0.0f);
    for (int i = 0; i < 5; ++i) {
        const Host::Vector3 p = view.States()[static_cast<std::size_t>(i)]->Image()->Position();
        // The offsets run from -2w to 2w, so the third of the five icons is right over the
        // monster.
        EXPECT_NEAR(p.x - top.x, w * static_cast<float>(i - 2), 1e-5f) << i;
        EXPECT_NEAR(p.y - top.y, 0.18f, 1e-5f);
    }
}

TEST_F(MonsterHUDComponentTest, TheIconPoolOutlivesEveryMonsterAndGoesWithTheBattlesHud) {
    MakeLaneWorld();
    Monster* a = Add(1, 0, 1, 100, 1000);
    Monster* b = Add(1, 0, 2, 100, 1000);
    Hud(a).PlayHUDState("i3", true);
    Hud(b).PlayHUDState("i3", true);
    Hud(a).Clear();  // back to the monster pool: its icon goes to the battle's pool
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i3"), 1u);
    Hud(a).Dispose();
    // Dispose after Clear must not hand the same icon over a second time, so the count stays at 1.
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i3"), 1u);
    ASSERT_EQ(Hud(b).States().size(), 1u);
    EXPECT_NE(Hud(b).States()[0]->Image(), nullptr);
    // The battle's HUD goes: the pool with it, and no monster touches an element of the old canvas.
    Quor::StateHUDPool::Instance().Dispose();
    Engine::HUDImageCanvas::Instance()->Dispose();
    Engine::HUDProgressCanvas::Instance()->Dispose();
    EXPECT_EQ(Quor::StateHUDPool::Instance().Count("i3"), 0u);
    // The state entry is still listed but its image is gone, so the frame that follows has to cope
    // with a state without an image.
    EXPECT_EQ(Hud(b).States()[0]->Image(), nullptr);
    Frames(1);
    // The world goes last, so the monsters are torn down when the canvases they drew on are
    // already disposed.
    world->Dispose();
    world.reset();
}

}  // namespace
