/*
 * Turns the global pick-up and drop events into the drag of one hero. Each enabled component hears
 * both events, and the one whose owner was picked up becomes the dragger: it tints or greys its
 * camp and keeps the possible targets in mergerHeroes. While isDrag is set, Update moves the view
 * after the finger and then looks for the target under it. The drop repeats that search, then
 * either sends the operation or puts the view back on the hero's Pos. CellId and Pos are only read
 * here, so a drag can be undone from them.
 */
#include "presentation/HeroDragComponent.h"

#include "battle/MainLogic.h"
#include "battle/actors/HeroCollection.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"

#include <algorithm>
#include <cmath>

namespace Quor {

namespace {

// Null while there is no battle world, so callers test the result before use.
HeroCollection* Heroes() {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world ? &world->Heroes() : nullptr;
}

// The drag components of the active heroes of a camp, in collection order.
template <class F>
void ForCamp(int camp, F&& f) {
    HeroCollection* heroes = Heroes();
    const auto* list = heroes ? heroes->GetEntities(camp) : nullptr;
    if (!list) return;
    for (Hero* hero : *list) {
        if (!hero->Enable()) continue;
        if (auto* drag = hero->GetComponent<HeroDragComponent>()) f(*hero, *drag);
    }
}

}  // namespace

// The flag makes repeated calls harmless, so a second enable does not register the handlers twice.
// The delegates are built anew on each call, so removal relies on their matching by object and
// method.
void HeroDragComponent::Register(bool on) {
    if (on == registered) return;
    registered = on;
    auto& events = Engine::EventDispatcher::Global();
    const Act<bool, Hero*, Host::Vector3> selected(this, &HeroDragComponent::OnSelectedHero);
    const Act<> error(this, &HeroDragComponent::OnDragError);
    if (on) {
        events.Regist(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, selected);
        events.Regist(Engine::EventDefine::STR_BATTLE_HERO_DRAG_ERROR, error);
    } else {
        events.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, selected);
        events.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_DRAG_ERROR, error);
    }
}

void HeroDragComponent::OnEnable() { Register(true); }

// Drops the hero pointers along with the drag, so a component enabled again does not start with
// targets from an earlier one. The tint state is reset directly, without repainting the owner.
void HeroDragComponent::OnDisable() {
    Register(false);
    colorTipState = 0;
    mergerHeroes.clear();
    colliderHero = nullptr;
    isDrag = false;
}

// Only heroes of equal star level on different cells can combine, neither of them in fixture
// state. With a maximum of 5, two heroes of one id at star 3 give 2, while at star 5 they give 0.
// With different ids the dragged hero's configured operation decides, not the target's.
int HeroDragComponent::CheckDragResult(const Hero* target) const {
    const Hero* own = Owner();
    if (!target || !own) return 0;
    if (target->CellId == own->CellId || target->IsFixtureState || own->IsFixtureState) return 0;
    const int max = StaticConfigUtil::GetGlobalNum(kMaxStarGlobal);
    const bool sameId = target->Id() == own->Id();
    if (own->StarLevel == target->StarLevel && own->StarLevel < max && sameId) return 2;
    if (own->StarLevel != target->StarLevel) return 0;
    // An equal id gets this far only at the maximum star level, where no merge is left.
    if (sameId) return 0;
    const bool belowMax = own->StarLevel < max;
    switch (own->Config_ ? own->Config_->operation() : 0) {
        case 1: return belowMax ? 3 : 0;
        case 2: return belowMax ? 4 : 0;
        // Operations 3 and 4 do not need a level below the maximum, and their results are crossed:
        // 3 gives 6 and 4 gives 5.
        case 3: return 6;
        case 4: return 5;
        default: return 0;
    }
}

void HeroDragComponent::SendBattleOptMsg(int result, int fromCell, int toCell) const {
    // The result is cast straight to the command number, so anything outside 2 to 6 must stop
    // here.
    if (result < 2 || result > 6 || !Owner()) return;
    MainLogic::SendCmdToDll(static_cast<EN_BATTLE_UI_TO_DLL>(result), {Owner()->CampType(), fromCell, toCell});
}

void HeroDragComponent::OnSelectedHero(bool down, Hero* selected, Host::Vector3 offset) {
    Hero* own = Owner();
    if (!own || !selected) return;
    if (down) {
        // Every listening component gets the pick-up, but only the picked hero's own one goes on
        // and handles the whole camp.
        if (selected != own) return;
        isDrag = true;
        mergerHeroes.clear();
        ForCamp(own->CampType(), [&](Hero& hero, HeroDragComponent& drag) {
            // The dragged hero is recognised by its cell. CheckDragResult gives 0 for an equal
            // cell, so without this branch the hero would be greyed with the unsuitable ones.
            if (hero.CellId == own->CellId) {
                if (drag.colorTipState != 3) {
                    drag.colorTipState = 3;
                    drag.smoothVal = 0;
                    drag.addition = 3;
                }
            } else if (CheckDragResult(&hero) != 0) {
                drag.SetColorTipState(1);
                // Targets are gathered only at pick-up; FindCollision searches this list and not
                // the whole camp.
                mergerHeroes.push_back(&hero);
            } else if (hero.RenderComp) {
                hero.RenderComp->SetGray(true);
            }
        });
        // Update subtracts this from the finger position, so the hero keeps its distance to the
        // finger instead of jumping under it.
        offsetPos = offset;
        if (own->RenderComp) {
            own->RenderComp->BringToTop();
            own->RenderComp->SetZOrder(kDragOrder);
        }
        return;
    }
    // The drop is handled by every component of the selected hero's camp, each clearing its own
    // tint or grey.
    if (selected->CampType() != own->CampType()) return;
    if (isDrag) {
        isDrag = false;
        // Must run before colliderHero is cleared, since it reads and updates that pointer.
        CalcDragEnd();
        colliderHero = nullptr;
    } else if (!own->IsFixtureState && own->RenderComp) {
        own->RenderComp->SetGray(false);
    }
    SetColorTipState(0);
}

// The event does not name a hero, so each own hero returns to its Pos; one already standing there
// does not move.
void HeroDragComponent::OnDragError() {
    Hero* own = Owner();
    if (!own || !own->IsOwnCamp()) return;
    MoveView(own->Pos.ToVector3());
}

// Keeps the stored view position, the sprite and the state effects together. The owner is not
// checked here, so callers must have done so.
void HeroDragComponent::MoveView(const Host::Vector3& position) {
    Hero* own = Owner();
    own->ViewPos = position;
    if (own->RenderComp) own->RenderComp->SetPosition(position);
    own->UpdateStateFXPosition(position);
}

void HeroDragComponent::CalcDragEnd() {
    Hero* own = Owner();
    if (own->RenderComp) own->RenderComp->SetZOrder(0);
    const HeroCollection* heroes = Heroes();
    // A lift that never arrived (cancelled touch, lost focus) drops on nothing.
    if (heroes && heroes->LiftCancelled()) {
        colliderHero = nullptr;
    } else {
        FindCollision();
    }
    // The pair is checked again because star level or fixture state may have changed since
    // pick-up. A null target gives 0, so colliderHero is valid wherever the result is not 0.
    const int result = CheckDragResult(colliderHero);
    if (result != 0) {
        // The view stays where it was dropped; only a refusal event or a later position change
        // moves it.
        SendBattleOptMsg(result, own->CellId, colliderHero->CellId);
    } else {
        MoveView(own->Pos.ToVector3());
    }
}

void HeroDragComponent::FindCollision() {
    const Hero* own = Owner();
    Hero* found = nullptr;
    for (Hero* hero : mergerHeroes) {
        if (!hero->Enable()) continue;
        // The dragged hero's centre must lie within a square around the target's view position.
        // With a reach of 40, an offset of 40 on both axes counts and 41 on either does not. When
        // squares overlap, the first hero in the list wins.
        const float reach = Hero::HalfSize * hero->Pos.scale;
        if (std::fabs(hero->ViewPos.x - own->ViewPos.x) <= reach &&
            std::fabs(hero->ViewPos.y - own->ViewPos.y) <= reach) {
            found = hero;
            break;
        }
    }
    // Tints change only when the target does: the old one returns to the plain pulse and the new
    // one takes the collision colour.
    if (found == colliderHero) return;
    if (colliderHero)
        if (auto* drag = colliderHero->GetComponent<HeroDragComponent>()) drag->SetColorTipState(1);
    if (found)
        if (auto* drag = found->GetComponent<HeroDragComponent>()) drag->SetColorTipState(2);
    colliderHero = found;
}

void HeroDragComponent::SetColorTipState(int state) {
    // Setting the same state again must not restart the pulse.
    if (state == colorTipState) return;
    colorTipState = state;
    if (state == 2) {
        targetColor = collision;
        targetAlpha = collisionAlpha;
    } else if (state == 1) {
        targetColor = white;
        targetAlpha = selectAlpha;
    } else if (state == 0) {
        // Update stops painting in state 0, so the hero's own colour has to be restored here.
        if (Hero* own = Owner(); own && own->RenderComp) own->RenderComp->SetColor(own->MainColor);
    }
    smoothVal = 0;
    // The first sweep runs at 3 * 1.5 = 4.5 per second, about 0.22 s; later ones run at 1.5, about
    // 0.67 s.
    addition = 3;
}

void HeroDragComponent::Update(float delta) {
    Hero* own = Owner();
    if (!own) return;
    if (isDrag) {
        if (const HeroCollection* heroes = Heroes()) {
            const Host::Vector3 finger = heroes->CurrMouseWorldPos();
            const Host::Vector3 view{finger.x - offsetPos.x, finger.y - offsetPos.y, finger.z - offsetPos.z};
            if (view.x != own->ViewPos.x || view.y != own->ViewPos.y || view.z != own->ViewPos.z) MoveView(view);
        }
        // Runs after the move so that it tests this frame's position, and also when the finger
        // rests, since a target may move or be disabled.
        FindCollision();
    }
    if (colorTipState != 0) PlayColorTip(delta);
}

void HeroDragComponent::PlayColorTip(float delta) {
    smoothVal = std::clamp(smoothVal + delta * static_cast<float>(addition) * 1.5f, 0.0f, 1.0f);
    // The exact comparisons work because clamp returns the bounds themselves; the sweep turns
    // round at each end.
    if (smoothVal == 1.0f) addition = -1;
    if (smoothVal == 0.0f) addition = 1;
    // Runs from the first alpha to the second: for 102 and 13, a smoothVal of 0.5 gives 57.5, cut
    // to 57.
    const auto intensity =
        static_cast<std::uint8_t>(static_cast<int>(targetAlpha[0] + smoothVal * (targetAlpha[1] - targetAlpha[0])));
    auto channel = [&](std::uint8_t c) {
        return static_cast<std::uint8_t>(static_cast<float>(c) * static_cast<float>(intensity) / 255.0f);
    };
    // The intensity is carried by the colour channels, with alpha left at 0. The collision colour
    // at intensity 90 becomes 90, 67, 0.
    const Color32 color{channel(targetColor.r), channel(targetColor.g), channel(targetColor.b), 0};
    if (Hero* own = Owner(); own && own->RenderComp) own->RenderComp->SetColor(color);
}

}  // namespace Quor
