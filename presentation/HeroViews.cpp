/*
 * Shows a hero as two sprites, the body and a star badge, and chooses what each displays.
 * HeroRenderComponent owns the badge and passes position, scale, order and visibility on to it.
 * Once the base object is loaded it lends the badge to HeroLevelRenderComponent, which picks the
 * frame for the star level. HeroAnimationComponent drives the body through the render component:
 * it builds clip names from skin and direction, grows a new hero from scale 0 and returns to idle
 * after an attack.
 */
#include "presentation/HeroViews.h"

#include "config/StaticConfigUtil.h"
#include "util/StringFormat.h"

#include <algorithm>

namespace Quor {

namespace {

// Used both to count the badge's frames and to select its sequence, so the count and the clip
// shown belong together.
const char* const kLevelClip = "lev";

}  // namespace

// ---- render ----

std::string HeroRenderComponent::GetRenderPath() const {
    const Hero* hero = Owner();
    return hero && hero->Config_ ? hero->Config_->actorskin() : std::string();
}

void HeroRenderComponent::Start() {
    BaseRenderComponent<Hero>::Start();
    // Needs the bed and badge that LoadSkin creates, and does nothing without them.
    SetLevelView();
    if (Hero* hero = Owner()) {
        SetColor(hero->MainColor);
        SetScale(hero->Scale);
        SetPosition(hero->ViewPos);
    }
}

void HeroRenderComponent::Dispose() {
    BaseRenderComponent<Hero>::Dispose();
    if (levelRender) levelRender->Dispose();
    levelRender.reset();
    // LoadSkin takes a non-null bed as already loaded, so this must be cleared for a later load to
    // build a new badge.
    frameAnim = nullptr;
}

void HeroRenderComponent::LoadSkin() {
    BaseRenderComponent<Hero>::LoadSkin();
    // The body may be loaded again, but the badge is created once. When the bed is missing the
    // pointer stays null, so the hero has no badge and the next load tries again.
    if (frameAnim) return;
    const Engine::FrameAnimComponent* bed = ViewModels::GetModelSync(kCharacterModel, kBedModel);
    if (!bed) {
        Engine::EngineLogger::LogErrorFormat("Hero GameObject is null!,path:{0}", kBedModel);
        return;
    }
    frameAnim = bed;
    levelRender = std::make_unique<Engine::FrameSeqRender>();
    // Above the hero and monster layers: their units' shadow passes would otherwise darken the badge.
    levelRender->SetLayer(Engine::RenderLayer::RL_Common);
    // Position and scale set before the badge existed could not be passed on, so the current
    // values are copied now.
    levelRender->SetPosition(position);
    levelRender->SetScale({scale, scale, 1});
    levelRender->SetSortingOrder(kBadgeOrderOffset);
    if (Engine::ClusterRenderManager* renderer = Engine::ClusterRenderManager::Instance)
        renderer->AddRenderComp(levelRender.get(), bed);
}

void HeroRenderComponent::SetActive(bool active) {
    BaseRenderComponent<Hero>::SetActive(active);
    // The badge hides with its camp, even while the camp is hidden.
    if (levelRender) levelRender->SetEnable(active && visiable());
    // Enabling alone could reveal a badge whose star level has no frame; choosing the frame again
    // hides it in that case.
    if (levelRender && active && visiable())
        if (auto* level = Owner() ? Owner()->GetComponent<HeroLevelRenderComponent>() : nullptr)
            level->ChangeStarLevel();
}

void HeroRenderComponent::SetPosition(const Host::Vector3& p) {
    BaseRenderComponent<Hero>::SetPosition(p);
    if (levelRender) levelRender->SetPosition(p);
}

void HeroRenderComponent::SetScale(float s) {
    BaseRenderComponent<Hero>::SetScale(s);
    if (levelRender) levelRender->SetScale({s, s, 1});
}

void HeroRenderComponent::SetZOrder(int order) {
    BaseRenderComponent<Hero>::SetZOrder(order);
    // The offset keeps the badge above its own body at any order: a dragged hero at 9000 has its
    // badge at 9013.
    if (levelRender) levelRender->SetSortingOrder(order + kBadgeOrderOffset);
}

void HeroRenderComponent::BringToTop() {
    if (!mainRenderer) return;
    // Moves only the body's renderer; the badge is on another layer and is placed by its sorting
    // order.
    if (Engine::ClusterRenderManager* renderer = Engine::ClusterRenderManager::Instance)
        renderer->BringToLayerTop(mainRenderer);
}

void HeroRenderComponent::SetGray(bool gray) {
    if (!mainRenderer) return;
    // Only the body turns grey, the badge keeps its colours. Switching off sets plain white, not a
    // remembered colour.
    mainRenderer->SetMulColor(gray ? Host::Color32{125, 125, 125, 255} : Host::Color32{255, 255, 255, 255});
}

void HeroRenderComponent::Update(float delta) {
    BaseRenderComponent<Hero>::Update(delta);
    if (levelRender && visiable()) levelRender->Update(delta);
}

// The level component gets a plain pointer, while this component keeps ownership. If the bed has
// no such clip, nothing is handed over and ChangeStarLevel has no badge to work on.
void HeroRenderComponent::SetLevelView() {
    Hero* hero = Owner();
    if (!frameAnim || !levelRender || !hero) return;
    auto* level = hero->GetComponent<HeroLevelRenderComponent>();
    if (!level) return;
    for (const Engine::AnimStruct& anim : frameAnim->anims) {
        if (anim.name != kLevelClip) continue;
        level->levelRender = levelRender.get();
        // The number of keyframes becomes the upper bound for the star index.
        level->levelSprites = static_cast<int>(anim.keyframes.size());
        return;
    }
}

// ---- animation ----

IRenderComponent* HeroAnimationComponent::Render() const {
    Hero* hero = Owner();
    return hero ? hero->GetComponent<HeroRenderComponent>() : nullptr;
}

std::string HeroAnimationComponent::GetAnimName(AnimType type, int skin) const {
    const Hero* hero = Owner();
    const std::string model = hero && hero->Config_ ? hero->Config_->actorskin() : std::string();
    // Skin 1 has no number in its clip names. For a model "m" facing 1, skin 1 gives "m_idle_1"
    // and skin 2 gives "m2_idle_1".
    const std::string ext = skin == 1 ? std::string() : std::to_string(skin);
    const int dir = hero ? hero->LookAtDir() : 1;
    switch (type) {
        case AnimType::Attack: return Util::Format("{0}{1}_atk_{2}", model, ext, dir);
        case AnimType::Idle: return Util::Format("{0}{1}_idle_{2}", model, ext, dir);
        default: return std::string();
    }
}

void HeroAnimationComponent::PlayAnimation(AnimType type, bool focus) {
    // Without focus a repeated request leaves the running clip alone; with it the clip starts
    // over, as a change of skin or direction needs.
    if (type == animType && !focus) return;
    auto* render = dynamic_cast<HeroRenderComponent*>(Render());
    if (!render) return;
    const std::string name = GetAnimName(type, skinId);
    // Leaves before animType changes, so a missing clip does not make the state differ from what
    // is playing.
    if (name.empty() || !render->HasAnimation(name)) return;
    animType = type;
    if (type == AnimType::Attack) {
        render->SetPlaySpeed(kAttackSpeed);
        // An attack plays once and Update follows it with idle, whereas idle loops.
        render->PlayAnimation(name, false);
    } else if (type == AnimType::Idle) {
        render->SetPlaySpeed(kIdleSpeed);
        render->PlayAnimation(name, true);
    }
}

void HeroAnimationComponent::Start() {
    appearState = AnimState::Play;
    appearScale = 0;
    appearScaleSpeed = 4;
    if (IRenderComponent* render = Render()) render->SetScale(0);
    skinId = 1;
    // Forced, because animType already starts as Idle and a plain request would be ignored.
    PlayAnimation(AnimType::Idle, true);
}

void HeroAnimationComponent::Update(float delta) {
    Hero* hero = Owner();
    if (!hero) return;
    if (appearState == AnimState::Play) {
        if (appearScale < hero->Scale) {
            // The minimum stops the growth at the hero's scale. At speed 4, a scale of 1 and steps
            // of 0.1 s, it goes 0.4, 0.8, 1.0, and the next update ends the pop-in.
            appearScale = std::min(appearScale + delta * appearScaleSpeed, hero->Scale);
            if (IRenderComponent* render = Render()) render->SetScale(appearScale);
        } else {
            appearState = AnimState::Idle;
        }
    }
    if (animType == AnimType::Attack) {
        auto* render = dynamic_cast<HeroRenderComponent*>(Render());
        // Focus is not needed here, as the type changes from Attack to Idle.
        if (render && render->HasReachEnd()) PlayAnimation(AnimType::Idle, false);
    }
}

void HeroAnimationComponent::SwitchSkin(int id) {
    if (id == skinId) return;
    auto* render = dynamic_cast<HeroRenderComponent*>(Render());
    // The new skin must have the clip now playing, in the current direction; otherwise the old
    // skin and its id stay.
    if (!render || !render->HasAnimation(GetAnimName(animType, id))) return;
    skinId = id;
    // Forced, since only the skin changed and the type is the same.
    PlayAnimation(animType, true);
}

void HeroAnimationComponent::PlayIdle() {
    // Stops the growth only; the scale reached so far is not changed here.
    appearState = AnimState::Idle;
    PlayAnimation(AnimType::Idle, true);
}

void HeroAnimationComponent::SetPause(bool pause) {
    // Pauses the clip only; a pop-in still grows, because Update does not look at the pause.
    if (auto* render = dynamic_cast<HeroRenderComponent*>(Render())) render->SetPause(pause);
}

// ---- star level ----

int HeroLevelRenderComponent::StarIndex(int starLevel, int maxStar) {
    // Zero would be an invalid divisor below, so the level is then used without wrapping.
    if (maxStar == 0) return starLevel - 1;
    // Levels count from 1 and frames from 0. With a maximum of 5, star 1 gives 0, star 5 gives 4
    // and star 6 gives 0 again. Star 0 gives -1, which ChangeStarLevel rejects.
    const int index = (starLevel - 1) % maxStar;
    return index;
}

void HeroLevelRenderComponent::ChangeStarLevel() {
    const Hero* hero = Owner();
    if (!levelRender || !hero) return;
    const int index = StarIndex(hero->StarLevel, StaticConfigUtil::GetGlobalNum(kMaxStarGlobal));
    // The configured maximum may exceed the frames in the clip, so the index is checked against
    // the clip itself; without a frame the badge is hidden.
    if (index >= 0 && index < levelSprites) {
        levelRender->SetSequence(Util::FName(kLevelClip));
        levelRender->ShowFrame(index);
        shownIndex = index;
    } else {
        levelRender->SetEnable(false);
        shownIndex = -1;
    }
}

}  // namespace Quor
