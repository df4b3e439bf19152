/*
 * Shows what floats over one monster with elements of three shared HUD canvases: a progress bar,
 * damage texts and state icons. The bar and the icons are kept between frames, so each pointer is
 * stored with its canvas generation and reads as null once that generation has changed. Tick turns
 * battle HP into a target percentage, Update eases the bar towards it and places bar and icons,
 * and the Play methods react to hits and state changes. An icon whose last holder lets go moves to
 * StateHUDPool, where another monster can take it by skin.
 */
#include "presentation/MonsterHUDComponent.h"

#include "battle/data/BattleDataMgr.h"
#include "presentation/ActorRenderComponent.h"

#include <algorithm>
#include <cmath>

namespace Quor {

namespace {

constexpr const char* kCriticalKey = "Circle";
constexpr float kIconLift = 0.18f;

}  // namespace

// ---- state icon ----

StateHUD::StateHUD(const std::string& icon) : skin(icon) {
    Engine::HUDImageCanvas* canvas = Engine::HUDImageCanvas::Instance();
    image = canvas->CreateHUD();
    generation = canvas->Generation();
    image->SetSkin(icon);
}

StateHUD::~StateHUD() { Dispose(); }

Engine::HUDImage* StateHUD::Image() const {
    // After the canvas generation changes, the stored pointer may refer to a destroyed image, so
    // the methods below ask here instead of using the member directly.
    return image && Engine::HUDImageCanvas::Instance()->Generation() == generation ? image : nullptr;
}

void StateHUD::Retain() {
    ++referenceCount;
    Engine::HUDImage* shown = Image();
    // Pooled icons were hidden by Clear, so the first holder has to show the image again.
    if (referenceCount > 0 && shown && !shown->Enable()) shown->SetEnable(true);
}

// With two states sharing an icon the count is 2: the first release returns false, the second
// hides the image and returns true, which PlayHUDState takes as the signal to pool it. A release
// at count 0 changes nothing.
bool StateHUD::Release() {
    if (referenceCount <= 0) return false;
    --referenceCount;
    if (referenceCount >= 1) return false;
    Engine::HUDImage* shown = Image();
    if (shown && shown->Enable()) {
        shown->SetEnable(false);
        return true;
    }
    return false;
}

void StateHUD::Clear() {
    referenceCount = 0;
    if (Engine::HUDImage* shown = Image()) shown->SetEnable(false);
}

void StateHUD::Dispose() {
    if (Engine::HUDImage* shown = Image()) Engine::HUDImageCanvas::Instance()->DestroyHUD(shown);
    image = nullptr;
}

StateHUDPool& StateHUDPool::Instance() {
    static StateHUDPool pool;
    return pool;
}

std::unique_ptr<StateHUD> StateHUDPool::Take(const std::string& icon) {
    auto it = pool.find(icon);
    // A queue stays in the map after its last icon is taken, so an empty queue is treated like a
    // missing one.
    if (it == pool.end() || it->second.empty()) return std::make_unique<StateHUD>(icon);
    std::unique_ptr<StateHUD> hud = std::move(it->second.front());
    it->second.pop_front();
    return hud;
}

void StateHUDPool::Return(std::unique_ptr<StateHUD> hud) {
    if (!hud) return;
    // Dropping the count and hiding the image here means that Take hands out icons with no
    // holders.
    hud->Clear();
    pool[hud->Skin()].push_back(std::move(hud));
}

std::size_t StateHUDPool::Count(const std::string& icon) const {
    auto it = pool.find(icon);
    return it == pool.end() ? 0 : it->second.size();
}

// Destroying the pooled icons runs their destructors, which give the images back to the canvas if
// it is still the same generation.
void StateHUDPool::Dispose() { pool.clear(); }

// ---- monster HUD ----

MonsterHUDComponent::~MonsterHUDComponent() = default;

bool MonsterHUDComponent::CampNormal() const {
    const Monster* monster = Owner();
    return monster && monster->CampTypeState() == CampState::Normal;
}

Engine::HUDProgress* MonsterHUDComponent::HpBar() const {
    return hpBar && Engine::HUDProgressCanvas::Instance()->Generation() == hpBarGeneration ? hpBar : nullptr;
}

// Made on first need in a Normal camp, so a monster started while its camp was still hidden gets one too.
void MonsterHUDComponent::EnsureHpBar() {
    // Update calls this every frame, so a live bar has to end it at once.
    if (HpBar() || !CampNormal()) return;
    const Monster* monster = Owner();
    Engine::HUDProgressCanvas* canvas = Engine::HUDProgressCanvas::Instance();
    if (!canvas->CanvasObject()) return;  // the battle's HUD is not up (yet, or any more)
    hpBar = canvas->CreateHUD();
    hpBarGeneration = canvas->Generation();
    hpBar->SetSkin(monster->IsBoss() ? "boss" : "normal");
    hpBar->SetProgress(100);
    hpBar->SetEnable(false);
    hpBar->SetScale(monster->Scale);
}

void MonsterHUDComponent::Initial() {
    // Clearing hudsState here destroys the icons, whereas Clear hands them to the pool.
    hudsTime.clear();
    hudsState.clear();
}

void MonsterHUDComponent::Start() {
    showHpBar = false;
    targetHpProgress = smoothHpProgress = 100;
    EnsureHpBar();
    if (Engine::HUDProgress* bar = HpBar()) bar->SetProgress(100);
}

void MonsterHUDComponent::OnEnable() {
    if (!CampNormal()) return;
    if (Engine::HUDProgress* bar = HpBar()) bar->SetEnable(showHpBar);
    for (auto& state : hudsState)
        if (Engine::HUDImage* image = state->Image()) image->SetEnable(true);
}

void MonsterHUDComponent::OnDisable() {
    // The flag is dropped as well as the element, so after a later OnEnable the bar stays hidden
    // until the next damage number.
    showHpBar = false;
    if (Engine::HUDProgress* bar = HpBar()) bar->SetEnable(false);
    for (auto& state : hudsState)
        if (Engine::HUDImage* image = state->Image()) image->SetEnable(false);
}

void MonsterHUDComponent::Tick() {
    const Monster* monster = Owner();
    if (!monster || !HpBar() || monster->DefaultHp <= 0) return;  // no maximum: the bar keeps its value
    // Rounded down: 999 of 1000 HP gives 99, and 9 of 1000 gives 0. Only the target changes here;
    // the shown value follows in Update.
    targetHpProgress = static_cast<int>(
        std::floor(static_cast<double>(monster->Hp) / static_cast<double>(monster->DefaultHp) * 100.0));
}

void MonsterHUDComponent::Update(float delta) {
    const Monster* monster = Owner();
    if (!monster) return;
    EnsureHpBar();
    if (Engine::HUDProgress* bar = HpBar()) {
        if (bar->Enable() != showHpBar) bar->SetEnable(showHpBar);
        if (showHpBar) {
            const Host::Vector3& view = monster->ViewPos;
            bar->SetPosition({view.x, view.y + monster->Scale * monster->height, view.z});
            // A quarter of the gap closes in a frame of 0.0625 s: from 100 towards 50 the bar
            // shows 87, then 77. The clamp stops a long frame from overshooting the target.
            const float t = std::clamp(delta * 4.0f, 0.0f, 1.0f);
            const float lerp = static_cast<float>(smoothHpProgress) +
                               (static_cast<float>(targetHpProgress) - static_cast<float>(smoothHpProgress)) * t;
            // Each step is rounded towards the target: rounded down, a rising bar would stall short of it
            // once the step falls below one percent.
            smoothHpProgress = std::abs(targetHpProgress - smoothHpProgress) <= 1 ? targetHpProgress
                               : targetHpProgress > smoothHpProgress              ? static_cast<int>(std::ceil(lerp))
                                                                                  : static_cast<int>(std::floor(lerp));
            bar->SetProgress(smoothHpProgress);
        }
    }
    const std::size_t n = hudsState.size();
    if (n == 0) return;
    const Engine::HUDImage* first = hudsState.front()->Image();
    const float w0 = first ? first->GraphicWidth() : 0.0f;
    const Host::Vector3 top = monster->GetTopViewPos();
    for (std::size_t i = 0; i < n; ++i) {
        Engine::HUDImage* image = hudsState[i]->Image();
        if (!image) continue;
        // The row is centred over the monster by the first icon's width: three icons 0.4 wide sit
        // at -0.4, 0 and 0.4. Icons whose image is gone are skipped but keep their place.
        const float x = image->GraphicWidth() * static_cast<float>(i) - w0 * static_cast<float>(n - 1) * 0.5f;
        image->SetPosition({top.x + x, top.y + kIconLift, top.z});
    }
}

// False means that all six slots are busy and the number was dropped. A camp that is not Normal or
// a missing canvas returns true, although nothing is shown.
bool MonsterHUDComponent::PlayHUDDamage(int hp, bool isCritical) {
    const Monster* monster = Owner();
    if (!monster || !CampNormal()) return true;
    Engine::HUDTextCanvas* canvas = Engine::HUDTextCanvas::Instance();
    if (!canvas->CanvasObject()) return true;  // the battle's HUD is not up
    const int now = monster->ElapseTime();
    // Slots are filled in order, so the map's size is the next unused one, taken when no earlier
    // slot has expired. With slots 0 to 2 stamped 1000, 1200 and 1300, a hit at 1700 takes slot 3,
    // since an age of exactly 700 still counts as busy; at 1701 it would reuse slot 0.
    int k = static_cast<int>(hudsTime.size());
    for (int slot = 0; slot < static_cast<int>(hudsTime.size()); ++slot) {
        auto it = hudsTime.find(slot);
        if (it == hudsTime.end() || now - it->second > HUDAnimCostTime) {
            k = slot;
            break;
        }
    }
    if (k > MaxHUDTextCount - 1) return false;
    hudsTime[k] = now;

    Engine::HUDText* text = canvas->CreateHUD();
    const char* scaleCurve = "scale";
    if (isCritical) {
        text->AddIgnoreColorKey(kCriticalKey);
        text->SetColor(Host::Color(1, 1, 0, 1));
        scaleCurve = "baojiscale";
    }
    float dx = 0.0f;
    // Slots 0 and 3 stay centred, 1 and 5 shift to negative x, 2 and 4 to positive x, so numbers
    // shown together spread out. The shift is doubled for critical hits.
    if (k % 3 != 0) {
        const float r = isCritical ? 0.2f : 0.1f;
        dx = ViewRandom::Range(r, 2 * r);
        if (k % 2 == 1) dx = -dx;
    }
    // Higher slots are drawn higher: slot 3 is lifted by 0.6, or 1.2 for a critical hit. At
    // SmoothDirIndex 5 there is no lift.
    const float step = (monster->SmoothDirIndex == 5 ? 0.0f : 0.2f) * (isCritical ? 2.0f : 1.0f);
    const Host::Vector3 top = monster->GetTopViewPos();
    text->SetPosition({top.x + dx, top.y + static_cast<float>(k) * step, top.z});
    text->SetText(isCritical ? std::string(kCriticalKey) + std::to_string(hp) : std::to_string(hp));
    text->PlayMove("move").PlayScale(scaleCurve).PlayAlpha("alpha");
    // The first damage number switches the bar on; the element itself is enabled and placed by the
    // next Update.
    showHpBar = true;
    EnsureHpBar();
    return true;
}

void MonsterHUDComponent::PlayHUDState(const std::string& icon, bool isAdd) {
    if (icon.empty() || !CampNormal() || !Engine::HUDImageCanvas::Instance()->CanvasObject()) return;
    std::size_t found = hudsState.size();
    for (std::size_t i = 0; i < hudsState.size(); ++i)
        if (hudsState[i]->Skin() == icon) {
            found = i;
            break;
        }
    if (isAdd) {
        if (found == hudsState.size()) {
            std::unique_ptr<StateHUD> hud = StateHUDPool::Instance().Take(icon);
            // The oldest icon makes room even if states still hold it. Their later releases do
            // nothing while no icon of that skin is listed.
            if (hudsState.size() >= static_cast<std::size_t>(MaxStateIcons)) ReleaseStateHUDToPool(0);
            hudsState.push_back(std::move(hud));
            found = hudsState.size() - 1;
        }
        // An icon from Take has count 0, so this makes it 1; an icon already shown gains one more
        // holder.
        hudsState[found]->Retain();
        return;
    }
    if (found < hudsState.size() && hudsState[found]->Release()) ReleaseStateHUDToPool(found);
}

void MonsterHUDComponent::ReleaseStateHUDToPool(std::size_t index) {
    // Ownership is taken out first, so the erase removes an empty pointer and does not destroy the
    // icon.
    std::unique_ptr<StateHUD> hud = std::move(hudsState[index]);
    hudsState.erase(hudsState.begin() + static_cast<std::ptrdiff_t>(index));
    StateHUDPool::Instance().Return(std::move(hud));
}

void MonsterHUDComponent::Clear() {
    hudsTime.clear();
    for (auto& hud : hudsState) StateHUDPool::Instance().Return(std::move(hud));
    hudsState.clear();
}

void MonsterHUDComponent::Dispose() {
    if (Engine::HUDProgress* bar = HpBar()) Engine::HUDProgressCanvas::Instance()->DestroyHUD(bar);
    hpBar = nullptr;
    hudsState.clear();
}

}  // namespace Quor
