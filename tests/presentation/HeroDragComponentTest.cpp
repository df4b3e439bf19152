// Dragging heroes: the drop results, the hover bound, the pulse, the operation line, grey and un-grey,
// refusals, and drags played with pointer events through the hero collection's window path.
#include "presentation/HeroDragComponent.h"

#include "ActorViewFixture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "presentation/HeroViews.h"

#include <gtest/gtest.h>

namespace {

using Quor::Hero;
using Quor::HeroDragComponent;

// Tests drag heroes over a small two-camp board and check the lines sent, the tints and where the
// pictures end up. Most tests play a drag by hand: Dispatch(true) lifts the hero and marks the
// candidates, the test moves ViewPos, and Dispatch(false) resolves the drop. The pointer tests go
// through the hero collection instead, which picks the hero and moves it by window events. SetUp
// writes the hero table, then each test needs MakeBoard before NewHero. Stars run up to 3, the
// level the cases treat as the highest.
class HeroDragComponentTest : public Testing::ActorViewFixture {
protected:
    void SetUp() override {
        ActorViewFixture::SetUp();
        Config::ConfigHero heroes;
        // The rows share height, skin and scale, so a difference in a drop's result between two
        // ids comes from the operation.
        auto hero = [&](int id, float scale, int operation) {
            auto* row = Testing::AddRow(heroes, id);
            row->set_high(2.0f);
            row->set_scale(scale);
            row->set_actorskin("h1");
            row->set_operation(operation);
        };
        hero(1001, 1.0f, 3);
        hero(1002, 1.0f, 1);
        hero(1003, 1.0f, 0);
        hero(1005, 1.0f, 2);
        hero(1006, 1.0f, 4);
        WritePackaged(heroes);
        // Drops config groups loaded earlier, so that the next lookup reads the rows just written.
        Engine::ConfigDataGroupBase::DisposeAll();
    }

    // Boards of 5 columns and 2 rows, cells 1 unit apart.
    void MakeBoard() {
        // The old world has to be disposed first: make_unique builds the new one before the
        // assignment destroys the old one, and the two would be live together.
        if (world) world->Dispose();
        world = std::make_unique<Engine::BattleEntity>(2);
        Quor::MapData map;
        map.row = 2;
        map.column = 5;
        map.mapPos = {2000, 5000};
        for (int i = 0; i < 10; ++i) {
            // Map units are thousandths of a world unit, and cells are numbered along the rows.
            // Cell 4 is (4000, 0) and cell 9 is (4000, 1000), so a hero on 9 stands one unit from
            // a hero on 4.
            map.campA.cells.push_back({(i % 5) * 1000, (i / 5) * 1000});
            // The other camp lies 10 units away in y, out of reach of a drag within the first.
            map.campB.cells.push_back({(i % 5) * 1000, 10000 + (i / 5) * 1000});
        }
        world->CreateMap(map, nullptr);
        world->SetCorrectFrameRate(0);
    }

    static HeroDragComponent& Drag(Hero* hero) { return *hero->GetComponent<HeroDragComponent>(); }
    // Needs a hero whose skin has loaded, since a view without one has no main renderer to
    // dereference.
    static Engine::FrameSeqRender& Sprite(Hero* hero) {
        return *hero->GetComponent<Quor::HeroRenderComponent>()->MainRenderer();
    }
    // Raises the selection event directly, with no camera, hit test or frame in between; `down` is
    // true for the lift and false for the drop.
    static void Dispatch(bool down, Hero* hero, Host::Vector3 offset = {}) {
        Engine::EventDispatcher::Global().DispatchEvent<bool, Hero*, Host::Vector3>(
            Engine::EventDefine::STR_BATTLE_HERO_SELECTED, down, hero, offset);
    }

    // Pointer events in window pixels for a world point, through the collection's window path.
    Host::WindowEvent Pointer(Host::WindowEventType type, const Host::Vector3& worldPoint) const {
        // Tests pass the same kWidth and kHeight to SetTouchCamera, so the collection's way back
        // from pixels ends at this world point.
        const Host::Vector3 s = camera.WorldToScreenPoint(worldPoint, kWidth, kHeight);
        Host::WindowEvent e;
        e.type = type;
        e.x = s.x;
        e.y = s.y;
        return e;
    }
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 1000;
};

TEST_F(HeroDragComponentTest, TheDropResultFollowsStarsIdsTheDraggedHerosOperationAndFreezing) {
    // Each row gives the dragged hero, then the hero under it, then the two frozen flags and the
    // result expected. 0 means that the drop does nothing.
    const struct {
        int own, ownStar, target, targetStar;
        bool ownFrozen, targetFrozen;
        int result;
    } cases[] = {
        {1001, 2, 1001, 2, false, false, 2},  // same hero, same star below max: compose
        {1001, 3, 1001, 3, false, false, 0},  // at max
        {1001, 2, 1003, 2, false, false, 6},  // operation 3: swap
        {1001, 3, 1003, 3, false, false, 6},  // swap works at max
        {1002, 2, 1003, 2, false, false, 3},  // operation 1: compose with another hero
        {1002, 3, 1003, 3, false, false, 0},  // not at max
        {1005, 2, 1003, 2, false, false, 4},  // operation 2: raise the target's star
        {1005, 3, 1003, 3, false, false, 0}, {1006, 3, 1003, 3, false, false, 5},  // operation 4: copy, at any star
        {1003, 2, 1001, 2, false, false, 0},  // the dragged hero's operation decides, not the target's
        {1001, 2, 1003, 1, false, false, 0},  // star levels differ
        {1001, 1, 1001, 2, false, false, 0}, {1001, 2, 1001, 2, true, false, 0},  // frozen dragged hero
        {1001, 2, 1001, 2, false, true, 0},                                       // frozen target
    };
    for (const auto& c : cases) {
        // A fresh board for each case keeps the heroes of the previous one off the two cells.
        MakeBoard();
        Hero* own = NewHero(c.own, 0, 0, c.ownStar);
        Hero* target = NewHero(c.target, 0, 1, c.targetStar);
        own->IsFixtureState = c.ownFrozen;
        target->IsFixtureState = c.targetFrozen;
        // Asked directly, with no drag under way: the result depends on the two heroes and not on
        // where they are drawn.
        EXPECT_EQ(Drag(own).CheckDragResult(target), c.result)
            << c.own << "@" << c.ownStar << " on " << c.target << "@" << c.targetStar;
    }
    MakeBoard();
    Hero* own = NewHero(1001, 0, 0, 2);
    EXPECT_EQ(Drag(own).CheckDragResult(nullptr), 0);
    EXPECT_EQ(Drag(own).CheckDragResult(own), 0);  // its own cell
}

TEST_F(HeroDragComponentTest, ADropOnASameStarSameHeroSendsTheComposeLineAndLeavesThePictureWhereItFell) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 4, 2);
    Hero* target = NewHero(1001, 0, 9, 2);
    Dispatch(true, own, {0.1f, 0.1f, 0});
    EXPECT_TRUE(Drag(own).isDrag);
    EXPECT_EQ(Sprite(own).SortingOrder(), HeroDragComponent::kDragOrder);
    // Candidates are collected at the lift, before the hero has moved.
    EXPECT_EQ(Drag(own).mergerHeroes, std::vector<Hero*>{target});
    // Off the target's centre, but within the hover bound.
    const Host::Vector3 dropped{target->ViewPos.x + 0.2f, target->ViewPos.y - 0.3f, 0};
    own->ViewPos = dropped;
    Dispatch(false, own);
    // After the leading 2 come the camp, the dragged hero's cell and the target's cell.
    EXPECT_EQ(sent.lines, std::vector<std::string>{"2,0,4,9"});
    // A drop that sent a line does not snap back; the picture stays where it was released.
    EXPECT_EQ(own->ViewPos, dropped);
    EXPECT_EQ(Sprite(own).SortingOrder(), 0);
    EXPECT_FALSE(Drag(own).isDrag);
    EXPECT_EQ(Drag(own).colliderHero, nullptr);
}

TEST_F(HeroDragComponentTest, AtMaxStarNothingIsSentAndTheHeroSnapsBackToItsCell) {
    MakeBoard();
    // Operation 1 would compose these two at star 2, so the star level alone refuses the drop.
    Hero* own = NewHero(1002, 0, 4, 3);
    Hero* target = NewHero(1003, 0, 9, 3);
    Dispatch(true, own);
    // Dropped right on the target's centre, so distance cannot be what stops the line.
    own->ViewPos = target->ViewPos;
    Dispatch(false, own);
    EXPECT_TRUE(sent.lines.empty());
    EXPECT_EQ(own->ViewPos, own->Pos.ToVector3());
    // The sprite has moved as well, although no frame ran after the drop.
    EXPECT_EQ(Sprite(own).Position(), own->Pos.ToVector3());
}

TEST_F(HeroDragComponentTest, TheHoverBoundIsInclusiveAndTheFirstMarkedCandidateWins) {
    // dx and dy are measured from the first candidate. At dx 0.5 the second one, a unit to the
    // right, is also 0.5 away. The bound holds for each axis by itself: (-0.75, 0.75) is about
    // 1.06 from the centre and still counts.
    const struct {
        float dx, dy;
        const char* line;                     // null: nothing sent
    } cases[] = {{0.5f, 0.5f, "2,0,0,6"},     // over the first and the second: the first marked wins
                 {-0.75f, 0.75f, "2,0,0,6"},  // exactly on the bound
                 {-0.7501f, 0.0f, nullptr},   // just outside
                 {0.0f, -0.7501f, nullptr}};
    for (const auto& c : cases) {
        MakeBoard();
        // The record of sent lines outlives the board, so the last case's line would be counted
        // again.
        sent.lines.clear();
        Hero* own = NewHero(1001, 0, 0, 2);
        Hero* first = NewHero(1001, 0, 6, 2);
        Hero* second = NewHero(1001, 0, 7, 2);  // one unit to the right of the first
        Dispatch(true, own);
        // The order of this list settles a drop that lies over two candidates.
        EXPECT_EQ(Drag(own).mergerHeroes, (std::vector<Hero*>{first, second}));
        own->ViewPos = {first->ViewPos.x + c.dx, first->ViewPos.y + c.dy, 0};
        // No frame runs between the move and the drop, so the drop itself has to find the hero
        // underneath.
        Dispatch(false, own);
        if (c.line) {
            EXPECT_EQ(sent.lines, std::vector<std::string>{c.line}) << c.dx << "," << c.dy;
        } else {
            EXPECT_TRUE(sent.lines.empty()) << c.dx << "," << c.dy;
        }
    }
}

TEST_F(HeroDragComponentTest, ACandidatePulsesFromItsHighToItsLowInAFifthOfASecondThenSwingsBack) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 0, 2);
    Hero* candidate = NewHero(1001, 0, 3, 2);
    Dispatch(true, own);
    Frames(1);
    // One frame of 1/60 s moves smoothVal to 4.5 / 60 = 0.075, and the tint from 102 towards 13:
    // 102 - 89 * 0.075 is about 95.
    EXPECT_EQ(Sprite(candidate).AddColor(), (Host::Color32{95, 95, 95, 0}));
    Frames(13);  // 0.233 s: the first ramp (4.5 per second) is over
    HeroDragComponent& pulse = Drag(candidate);
    // The value is held at 1 when the ramp passes it, and the direction turns round in the same
    // frame.
    EXPECT_FLOAT_EQ(pulse.smoothVal, 1.0f);
    EXPECT_EQ(pulse.addition, -1);
    EXPECT_EQ(Sprite(candidate).AddColor(), (Host::Color32{13, 13, 13, 0}));
    // The way back runs at 1.5 per second, so 20 frames take off 0.5.
    Frames(20);  // half of the 0.67 s swing back
    EXPECT_NEAR(pulse.smoothVal, 0.5f, 0.01f);
    Frames(21);
    EXPECT_EQ(pulse.addition, 1);
    // Back at 0 the tint is at its high again, and the next ramp goes down from there.
    EXPECT_EQ(Sprite(candidate).AddColor(), (Host::Color32{102, 102, 102, 0}));
}

TEST_F(HeroDragComponentTest, OthersAreGreyDuringADragAndAfterTheDropOnlyFrozenHeroesStayGrey) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 0, 2);
    Hero* candidate = NewHero(1001, 0, 1, 2);
    // Another star level, so it is no candidate and is greyed.
    Hero* other = NewHero(1003, 0, 2, 1);
    Hero* frozen = NewHero(1001, 0, 3, 2);
    // Same id and star as the dragged hero: only the freezing keeps it from being a candidate. Its
    // grey is set before the drag, to show that the drop does not take it away.
    frozen->IsFixtureState = true;
    frozen->RenderComp->SetGray(true);
    Dispatch(true, own);
    const Host::Color32 grey{125, 125, 125, 255};
    EXPECT_EQ(Sprite(other).AddColor(), grey);
    EXPECT_EQ(Sprite(frozen).AddColor(), grey);
    // 1 marks a candidate and 3 the dragged hero; the drop sets both back to 0.
    EXPECT_EQ(Drag(candidate).colorTipState, 1);
    EXPECT_EQ(Drag(own).colorTipState, 3);
    // Lets the pulse tint the candidate, so that the drop has something to clear.
    Frames(3);
    // The hero was never moved, so this drop finds no target.
    Dispatch(false, own);
    EXPECT_EQ(Sprite(other).AddColor(), (Host::Color32{255, 255, 255, 255}));
    EXPECT_EQ(Sprite(frozen).AddColor(), grey);
    EXPECT_EQ(Sprite(candidate).AddColor(), (Host::Color32{0, 0, 0, 0}));  // its state tint
    for (Hero* hero : {own, candidate, other, frozen}) EXPECT_EQ(Drag(hero).colorTipState, 0);
}

TEST_F(HeroDragComponentTest, ARefusalSnapsEveryOwnHeroBackEvenDuringANewDrag) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 0, 2);
    Hero* mate = NewHero(1001, 0, 1, 2);
    Hero* enemy = NewHero(1001, 1, 1, 2);
    // The enemy is moved too, to show that the refusal reaches one camp only.
    own->ViewPos = mate->ViewPos = enemy->ViewPos = {9, 9, 0};
    Dispatch(true, own);
    // The event names no hero, so every hero of the own camp goes back to its cell, those not
    // being dragged included.
    Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_HERO_DRAG_ERROR);
    EXPECT_EQ(own->ViewPos, own->Pos.ToVector3());
    EXPECT_EQ(mate->ViewPos, mate->Pos.ToVector3());
    EXPECT_EQ(enemy->ViewPos, (Host::Vector3{9, 9, 0}));
    // The refusal moves the picture but does not end the drag.
    EXPECT_TRUE(Drag(own).isDrag);
}

TEST_F(HeroDragComponentTest, PointerEventsThroughTheWindowPathDragAHeroOntoItsTwinAndSendTheMerge) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 4, 2);
    Hero* target = NewHero(1001, 0, 9, 2);
    Quor::HeroCollection& heroes = world->Heroes();
    heroes.SetTouchCamera(&camera, kWidth, kHeight);
    // The grab lies off the hero's centre; without the kept offset the hero would jump by (0.2,
    // 0.1).
    const Host::Vector3 grab{own->ViewPos.x + 0.2f, own->ViewPos.y + 0.1f, 0};
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerDown, grab));
    Frames(1);
    ASSERT_EQ(heroes.SelectedHero(), own);
    ASSERT_TRUE(Drag(own).isDrag);
    // Halfway, then over the twin: the picture follows the finger, keeping the grab offset.
    const Host::Vector3 over{target->ViewPos.x + 0.2f, target->ViewPos.y + 0.1f, 0};
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerMove, {grab.x, (grab.y + over.y) / 2, 0}));
    Frames(1);
    // The finger has gone half of the way between the cells, and so has the hero's centre.
    EXPECT_NEAR(own->ViewPos.y, (own->Pos.ToVector3().y + target->ViewPos.y) / 2, 0.01f);
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerMove, over));
    Frames(1);
    EXPECT_NEAR(own->ViewPos.x, target->ViewPos.x, 0.01f);
    // Already known while hovering, before the finger is lifted.
    EXPECT_EQ(Drag(own).colliderHero, target);
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerUp, over));
    Frames(1);
    EXPECT_EQ(heroes.SelectedHero(), nullptr);
    EXPECT_EQ(sent.lines, std::vector<std::string>{"2,0,4,9"});
}

TEST_F(HeroDragComponentTest, ADragWhoseLiftNeverArrivesEndsOnNoTarget) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 4, 2);
    Hero* target = NewHero(1001, 0, 9, 2);
    // Neither id nor star matches, so this one shows the grey and its removal.
    Hero* other = NewHero(1003, 0, 0, 1);
    Quor::HeroCollection& heroes = world->Heroes();
    heroes.SetTouchCamera(&camera, kWidth, kHeight);
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerDown, own->ViewPos));
    Frames(1);
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerMove, target->ViewPos));
    Frames(1);
    // The cancel below has to come while a valid target is under the hero, or an empty list of
    // lines would prove nothing.
    ASSERT_EQ(Drag(own).colliderHero, target);
    EXPECT_EQ(Sprite(other).AddColor(), (Host::Color32{125, 125, 125, 255}));
    Host::WindowEvent cancel;
    cancel.type = Host::WindowEventType::PointerCancel;
    // No frame follows: the cancel ends the drag, snaps the hero back and lifts the grey within
    // this call.
    heroes.OnWindowEvent(cancel);
    EXPECT_TRUE(sent.lines.empty());
    EXPECT_EQ(heroes.SelectedHero(), nullptr);
    EXPECT_FALSE(Drag(own).isDrag);
    EXPECT_EQ(own->ViewPos, own->Pos.ToVector3());
    EXPECT_EQ(Sprite(other).AddColor(), (Host::Color32{255, 255, 255, 255}));
}

TEST_F(HeroDragComponentTest, APressOverAWidgetPicksNothing) {
    MakeBoard();
    Hero* own = NewHero(1001, 0, 4, 2);
    Quor::HeroCollection& heroes = world->Heroes();
    heroes.SetTouchCamera(&camera, kWidth, kHeight);
    // Answers that a widget covers every point, so a press exactly on the hero must still pick
    // nothing.
    heroes.SetUiHitTest([](float, float) { return true; });
    heroes.OnWindowEvent(Pointer(Host::WindowEventType::PointerDown, own->ViewPos));
    Frames(1);
    EXPECT_EQ(heroes.SelectedHero(), nullptr);
    EXPECT_FALSE(Drag(own).isDrag);
}

}  // namespace
