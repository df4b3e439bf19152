// Hero and base views on the null device: loading with the camp hidden, pause, clip ends, effects' views,
// failed skins, pop-in, attack restarts, skins, star badges, grey.
#include "presentation/HeroViews.h"

#include "ActorViewFixture.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Quor::AnimType;
using Quor::Hero;
using Quor::HeroAnimationComponent;
using Quor::HeroLevelRenderComponent;
using Quor::HeroRenderComponent;

// Creates heroes on the null device and reads what their components did to the sprites: the render
// component owns the body's sprite and its position, scale and tint, the animation component picks
// clips for it, and the level component sets the badge. MakeWorld comes before NewHero, and a camp
// must be hidden before its hero is made, because the view tries to load its skin as it starts.
// Frames advances the world with its components; calling Update on a view or sprite advances that
// one alone.
class HeroViewsTest : public Testing::ActorViewFixture {
protected:
    static HeroRenderComponent& Render(Hero* hero) { return *hero->GetComponent<HeroRenderComponent>(); }
    static HeroAnimationComponent& Anim(Hero* hero) { return *hero->GetComponent<HeroAnimationComponent>(); }
};

TEST_F(HeroViewsTest, AViewStartedInAHiddenCampKeepsItsPositionAndShowsThereOnceTheCampIsShown) {
    data->SetBattleType(1000);  // camps are hidden only in melee battles
    MakeWorld();
    data->SetCampState(1, CampState::Hide);
    Hero* hero = NewHero(1001, 1, 2, 1);
    HeroRenderComponent& view = Render(hero);
    EXPECT_EQ(view.MainRenderer(), nullptr);
    // With no sprite to move yet, the view keeps the position and scale itself.
    view.SetPosition({4, 5, 0});
    view.SetScale(1.5f);
    EXPECT_EQ(view.MainRenderer(), nullptr);
    EXPECT_FLOAT_EQ(view.Scale(), 1.5f);

    data->SetCampState(1, CampState::Normal);
    // Loading hands the kept values to the new sprite, so it first appears at (4, 5) and not at
    // the origin.
    view.LoadSkin();
    ASSERT_NE(view.MainRenderer(), nullptr);
    EXPECT_EQ(view.MainRenderer()->Position(), (Host::Vector3{4, 5, 0}));
    EXPECT_EQ(view.MainRenderer()->Scale(), (Host::Vector3{1.5f, 1.5f, 1}));
    ASSERT_NE(view.LevelRender(), nullptr);
    // The camp refresh places it on its cell.
    hero->RefreshCampState(1);
    EXPECT_EQ(view.MainRenderer()->Position(), hero->Pos.ToVector3());
    EXPECT_NE(view.MainRenderer()->Entity(), nullptr);
}

TEST_F(HeroViewsTest, PauseTouchesTheSpriteOnlyWhenItChanges) {
    MakeWorld();
    Hero* hero = NewHero(1001, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    Engine::FrameSeqRender* sprite = view.MainRenderer();
    ASSERT_NE(sprite, nullptr);
    // Paused behind the view's back: an unpause of a view that was never paused leaves it.
    sprite->SetPause(true);
    view.SetPause(false);
    EXPECT_TRUE(sprite->IsPause());
    // Resets the sprite by hand, so that the pause seen next can only come from the view.
    sprite->SetPause(false);
    view.SetPause(true);
    EXPECT_TRUE(sprite->IsPause());
    sprite->SetPause(false);
    view.SetPause(true);  // the same value again: the sprite is not touched
    EXPECT_FALSE(sprite->IsPause());
    view.SetPause(false);
    EXPECT_FALSE(sprite->IsPause());
}

TEST_F(HeroViewsTest, ALoopingClipPlayedOnceEndsOnItsLastFrame) {
    MakeWorld();
    Hero* hero = NewHero(1001, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    // The clip loops by its own data; the false asks for a single run.
    view.PlayAnimation("h1_idle_3", false);
    EXPECT_FALSE(view.HasReachEnd());
    // The limit of 100 steps ends the loop if the clip never reports its end; the check after it
    // then fails.
    for (int frames = 0; frames < 100 && !view.HasReachEnd(); ++frames) {
        EXPECT_LE(view.MainRenderer()->FrameIndex(), 3);
        view.Update(0.05f);
    }
    EXPECT_TRUE(view.HasReachEnd());
    EXPECT_EQ(view.MainRenderer()->FrameIndex(), 3);
    view.Update(0.5f);
    EXPECT_EQ(view.MainRenderer()->FrameIndex(), 3);  // stays on it
}

// A plain object without a camp, so no camp state can hide its view.
struct Glow : Engine::GObject {};
// Supplies just what the base view asks for when it loads: the kind of model, the path and the
// layer.
class GlowView : public Quor::BaseRenderComponent<Glow> {
public:
    std::uint8_t GetRenderType() const override { return Quor::kCharacterModel; }
    std::string GetRenderPath() const override { return "h2"; }
    Engine::RenderLayer GetRenderLayer() const override { return Engine::RenderLayer::RL_Effect; }
};

TEST_F(HeroViewsTest, AViewOfAnObjectThatIsNoActorIsAlwaysVisible) {
    data->SetBattleType(1000);
    MakeWorld();
    // Both camps are hidden, so a view that took a default camp for its object would fail
    // whichever camp that was.
    for (int camp = 0; camp < 2; ++camp) data->SetCampState(camp, CampState::Hide);
    Glow glow;
    glow.Initial();
    auto* view = glow.AddComponent<GlowView>();
    // Started by hand, because the object belongs to no world that would do it.
    view->Start();
    EXPECT_TRUE(view->visiable());
    ASSERT_NE(view->MainRenderer(), nullptr);
    view->SetScale(2);
    EXPECT_EQ(view->MainRenderer()->Scale(), (Host::Vector3{2, 2, 1}));
    glow.Dispose();
    // Disposing the object makes its view let go of the sprite, while the view itself can still be
    // read.
    EXPECT_EQ(view->MainRenderer(), nullptr);
}

TEST_F(HeroViewsTest, AViewWhoseSkinFailedHasNoClipsAndCountsAsEnded) {
    MakeWorld();
    Hero* hero = NewHero(1004, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    EXPECT_EQ(view.MainRenderer(), nullptr);
    EXPECT_FALSE(view.HasAnimation("missing_idle_1"));
    // Counting as ended keeps code that waits for a clip from waiting for one that cannot play.
    EXPECT_TRUE(view.HasReachEnd());
    EXPECT_FLOAT_EQ(view.GetPlaySpeed(), 1.0f);
    // Clip requests are ignored.
    Anim(hero).PlayAnimation(AnimType::Attack, true);
    // The state stays Idle too, so it does not claim an attack that has no sprite.
    EXPECT_EQ(Anim(hero).animType, AnimType::Idle);
}

TEST_F(HeroViewsTest, ANewHeroPopsInFromNothingToItsScaleInAQuarterSecondPerUnit) {
    MakeWorld();
    Hero* hero = NewHero(1002, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    EXPECT_FLOAT_EQ(hero->Scale, 1.2f);
    EXPECT_FLOAT_EQ(view.Scale(), 0.0f);
    float largest = 0;
    // At a quarter second per unit, a scale of 1.2 takes 0.3 s, which is 18 frames of 1/60 s.
    for (int i = 0; i < 18; ++i) {  // 0.3 s
        Frames(1);
        largest = std::max(largest, view.Scale());
    }
    EXPECT_FLOAT_EQ(view.Scale(), 1.2f);
    // The largest value seen shows that no frame overshoots the final scale.
    EXPECT_LE(largest, 1.2f);
    // The state turns to Idle in a frame after the one that reached the full scale.
    Frames(1);
    EXPECT_EQ(Anim(hero).appearState, HeroAnimationComponent::AnimState::Idle);
}

TEST_F(HeroViewsTest, AnAttackRepeatedInItsFirstThreeFramesGoesOnThenRestartsThenReturnsToIdle) {
    MakeWorld();
    Hero* hero = NewHero(1001, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    HeroAnimationComponent& anim = Anim(hero);
    Engine::FrameSeqRender* sprite = view.MainRenderer();
    anim.PlayAnimation(AnimType::Attack, true);
    // A clip's name is the skin, the action and the direction the hero looks in.
    EXPECT_EQ(sprite->SeqName().ToString(), "h1_atk_" + std::to_string(hero->LookAtDir()));
    EXPECT_FLOAT_EQ(sprite->GetSpeed(), 0.7f);
    EXPECT_FALSE(sprite->IsLoop());
    while (sprite->FrameIndex() < 2) sprite->Update(0.05f);
    // Frames 0 to 2 let the running attack go on. From frame 3 the same request starts it again,
    // so quick repeats cannot hold it at its beginning.
    anim.PlayAnimation(AnimType::Attack, true);
    EXPECT_EQ(sprite->FrameIndex(), 2);  // goes on
    while (sprite->FrameIndex() < 3) sprite->Update(0.05f);
    anim.PlayAnimation(AnimType::Attack, true);
    EXPECT_EQ(sprite->FrameIndex(), 0);  // restarted
    // Steps the whole world this time, since the animation component has to notice the end of the
    // clip and choose idle. At most 40 steps of 0.05 s are allowed.
    for (int i = 0; i < 40 && anim.animType == AnimType::Attack; ++i) Frames(1, 0.05f);
    EXPECT_EQ(anim.animType, AnimType::Idle);
    EXPECT_EQ(sprite->SeqName().ToString(), "h1_idle_" + std::to_string(hero->LookAtDir()));
    EXPECT_TRUE(sprite->IsLoop());
    EXPECT_FLOAT_EQ(sprite->GetSpeed(), 0.5f);
}

TEST_F(HeroViewsTest, ASkinWithoutTheClipIsNotSwitchedTo) {
    MakeWorld();
    Hero* hero = NewHero(1001, 0, 0, 1);
    HeroAnimationComponent& anim = Anim(hero);
    anim.SwitchSkin(2);
    EXPECT_EQ(anim.CurrentSkinId(), 1);
    EXPECT_EQ(Render(hero).MainRenderer()->SeqName().ToString(), "h1_idle_" + std::to_string(hero->LookAtDir()));
    // The name is put together without asking whether the skin has such a clip, so it can name one
    // that does not exist.
    EXPECT_EQ(anim.GetAnimName(AnimType::Idle, 2), "h12_idle_" + std::to_string(hero->LookAtDir()));
    EXPECT_EQ(anim.GetAnimName(AnimType::Run, 1), "");
}

TEST_F(HeroViewsTest, StarLevelsWrapAtTheHighestStarAndPickTheBadgeFrame) {
    // The index is (star - 1) % max: star 4 of 3 gives 3 % 3 = 0, the badge of star 1. With a max
    // of 0 there is no wrap, and star 0 gives -1, no badge.
    const struct {
        int star, max, index;
    } cases[] = {{1, 3, 0}, {2, 3, 1}, {3, 3, 2}, {4, 3, 0}, {2, 0, 1}, {0, 3, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HeroLevelRenderComponent::StarIndex(c.star, c.max), c.index) << c.star << " of " << c.max;

    MakeWorld();
    // The star also serves as the cell, so the four heroes do not share one.
    for (int star = 1; star <= 4; ++star) {
        Hero* hero = NewHero(1001, 0, star, star);
        auto* level = hero->GetComponent<HeroLevelRenderComponent>();
        ASSERT_NE(level->levelRender, nullptr);
        EXPECT_EQ(level->levelRender, Render(hero).LevelRender());
        EXPECT_EQ(level->shownIndex, (star - 1) % 3);
        EXPECT_EQ(level->levelRender->FrameIndex(), (star - 1) % 3);
        // The badge sorts above the body.
        Render(hero).SetZOrder(9000);
        // The badge follows the body's order at a fixed distance of 13.
        EXPECT_EQ(level->levelRender->SortingOrder(), 9013);
    }
}

TEST_F(HeroViewsTest, GreyReplacesTheTintAndUngreyLeavesWhite) {
    MakeWorld();
    Hero* hero = NewHero(1001, 0, 0, 1);
    HeroRenderComponent& view = Render(hero);
    view.SetColor({50, 0, 0, 0});
    EXPECT_EQ(view.MainRenderer()->AddColor(), (Host::Color32{50, 0, 0, 0}));
    view.SetGray(true);
    EXPECT_EQ(view.MainRenderer()->AddColor(), (Host::Color32{125, 125, 125, 255}));
    view.SetGray(false);
    // The earlier tint of 50 is not restored; a caller that needs it has to set it again.
    EXPECT_EQ(view.MainRenderer()->AddColor(), (Host::Color32{255, 255, 255, 255}));
}

TEST_F(HeroViewsTest, BringToTopOfANonHeroViewIsLoggedAndDoesNothing) {
    MakeWorld();
    Glow glow;
    glow.Initial();
    auto* view = glow.AddComponent<GlowView>();
    view->Start();
    // Made after Start, so that only what BringToTop logs is counted.
    Testing::LogCapture logs;
    view->BringToTop();
    view->BringToTop();
    // Two calls give one warning, so a caller repeating this does not fill the log.
    EXPECT_EQ(logs.Count(Host::LogType::Warning), 1);
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "BringToTop: not supported"));
    glow.Dispose();
}

}  // namespace
