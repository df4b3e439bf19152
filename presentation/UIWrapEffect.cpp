/*
 * Plays effects built from prefabs, in the scene or inside a GUI holder, and reuses them by path.
 * The manager owns every effect in owned_, while effects, delQueue and pools hold plain pointers.
 * CreateFX takes a pooled or new effect, resets it, places it and adds it to the running ones;
 * Recycle hides it and queues it, and the next manager Update moves it to its pool before
 * advancing the rest. A timed effect ends through the same Recycle. Whoever recycles an effect
 * must drop the pointer, since a later CreateFX may hand it to someone else.
 */
#include "presentation/UIWrapEffect.h"

#include "gui/GObject.h"
#include "host/Asset.h"
#include "host/Transform.h"
#include "util/MainThread.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Walks the node and everything below it, storing each particle system with the local scale it has
// at that moment. SetScale multiplies these stored values, so this must run before any scaling.
void Collect(Host::Transform* node, std::vector<std::pair<Host::Ref<Host::ParticleSystem>, Host::Vector3>>& particles,
             std::vector<Host::Ref<Host::TrailRenderer>>& trails) {
    Host::GameObject* object = node->gameObject();
    for (const auto& component : object->components()) {
        if (auto* ps = dynamic_cast<Host::ParticleSystem*>(component.get()))
            particles.emplace_back(Host::Ref<Host::ParticleSystem>(ps), node->localScale());
        if (auto* trail = dynamic_cast<Host::TrailRenderer*>(component.get()))
            trails.emplace_back(Host::Ref<Host::TrailRenderer>(trail));
    }
    for (Host::Transform* child : node->children()) Collect(child, particles, trails);
}

void SetLayerTree(Host::Transform* node, int layer) {
    node->gameObject()->SetLayer(layer);
    for (Host::Transform* child : node->children()) SetLayerTree(child, layer);
}

}  // namespace

UIWrapEffect::UIWrapEffect(std::string path, const TemplateSource& templates) : path_(std::move(path)) {
    Clear();
    const std::shared_ptr<const Host::Prefab> prefab = templates ? templates(path_) : nullptr;
    // Without a prefab the effect stays usable but invisible: the setters only record their
    // values, and its timer and callbacks still run.
    if (!prefab) return;
    Host::GameObject* object = prefab->Instantiate();
    object->transform()->SetLocalPosition({0, 0, 0});
    object->transform()->SetLocalRotation(Host::Quaternion::identity());
    go_ = Host::Ref<Host::GameObject>(object);
    Collect(object->transform(), particles_, trails_);
}

UIWrapEffect::~UIWrapEffect() { Dispose(); }

void UIWrapEffect::SetPosition(const Host::Vector3& position) {
    position_ = position;
    if (Host::GameObject* object = go()) object->transform()->SetLocalPosition(position);
}

void UIWrapEffect::SetRotation(const Host::Quaternion& rotation) {
    rotation_ = rotation;
    if (Host::GameObject* object = go()) object->transform()->SetLocalRotation(rotation);
}

void UIWrapEffect::SetEnable(bool enable) {
    enable_ = enable;
    Host::GameObject* object = go();
    if (!object) return;
    // Trails are emptied before the object is switched, so a reused effect draws no streak from
    // its former place to the new one.
    for (const auto& trail : trails_)
        if (Host::TrailRenderer* t = trail.Get()) t->Clear();
    object->SetActive(enable);
}

void UIWrapEffect::SetScale(float scale) {
    scale_ = scale;
    Host::GameObject* object = go();
    if (!object) return;
    object->transform()->SetLocalScale({scale, scale, 1});
    // Starts from the stored scales and not the current ones, so repeated calls don't add up: (2,
    // 2, 1) at scale 0.5 is (1, 1, 1) however often it is set.
    for (const auto& [ps, authored] : particles_)
        if (Host::ParticleSystem* system = ps.Get())
            system->transform()->SetLocalScale({authored.x * scale, authored.y * scale, authored.z});
}

// Hangs the effect under the holder's wrapper object, creating the wrapper on first use so that
// later effects share it. A holder that isn't a GGraph is ignored and the effect stays where it
// was.
void UIWrapEffect::InitHolder(Gui::GObject& holder) {
    Host::GameObject* object = go();
    auto* graph = dynamic_cast<Gui::GGraph*>(&holder);
    if (!object || !graph) return;
    Host::GameObject* wrapObject = graph->wrapper() ? graph->wrapper()->wrapTarget() : nullptr;
    if (!wrapObject) {
        wrapObject = Host::GameObject::Create("UIWrapEffect");
        graph->SetNativeObject(std::make_unique<Gui::GoWrapper>(path_, wrapObject));
    }
    object->transform()->SetParent(wrapObject->transform(), false);
    object->transform()->SetLocalScale({1, 1, 1});
    SetLayerTree(object->transform(), wrapObject->layer());
    // Position and scale are local to the parent, so they are applied again after the move. The
    // renderers are cached last because the wrapper must already contain the effect.
    SetPosition(position_);
    SetScale(scale_);
    graph->wrapper()->CacheRenderers();
}

void UIWrapEffect::Clear() {
    durationTime_ = delayTime_ = moveSpeed_ = totalElapseTime_ = 0;
    scale_ = 1;
    position_ = {0, 0, 0};
    rotation_ = Host::Quaternion::identity();
    OnPlayComplete.clear();
}

void UIWrapEffect::SetDurationTime(float seconds) {
    totalElapseTime_ = 0;
    delayTime_ = 0;
    durationTime_ = seconds;
}

// The speed comes from the current position, so the effect must be placed first: a distance of 10
// over 0.5 seconds gives 20 per second. The time is counted from totalElapseTime_, which is 0 on
// an effect fresh from CreateFX.
void UIWrapEffect::PlayMoveAnimation(const Host::Vector3& target, float duration, float delay) {
    targetPos_ = target;
    durationTime_ = duration;
    delayTime_ = delay;
    const Host::Vector3 d{target.x - position_.x, target.y - position_.y, target.z - position_.z};
    // A flight of no time jumps: it ends at its first update anyway.
    moveSpeed_ = duration > 0 ? d.magnitude() / duration : 0;
}

void UIWrapEffect::Update(float delta, UIWrapEffectManager& manager) {
    // No duration means no timer: the effect runs until someone recycles it.
    if (durationTime_ <= 0) return;
    totalElapseTime_ += delta;
    if (totalElapseTime_ <= delayTime_) return;
    if (totalElapseTime_ >= durationTime_ + delayTime_) {
        // A copy: a callback may create effects, which resets pooled ones.
        const auto callbacks = std::move(OnPlayComplete);
        OnPlayComplete.clear();
        for (const auto& callback : callbacks)
            if (callback) callback();
        manager.Recycle(this);
        return;
    }
    if (moveSpeed_ == 0) return;
    const Host::Vector3 d{targetPos_.x - position_.x, targetPos_.y - position_.y, targetPos_.z - position_.z};
    const float distance = d.magnitude();
    const float step = moveSpeed_ * delta;
    // Landing on the target when it is within one step prevents overshooting, and it keeps the
    // division below away from a zero distance.
    if (distance <= step || distance <= 1e-6f) {
        SetPosition(targetPos_);
        return;
    }
    const float k = step / distance;
    SetPosition({position_.x + d.x * k, position_.y + d.y * k, position_.z + d.z * k});
    if (Host::GameObject* object = go()) {
        const float degrees = std::atan2(d.y, d.x) * (180.0f / 3.14159265358979f);
        object->transform()->SetRotation(Host::Quaternion::AngleAxis(degrees, Host::Vector3::forward()));
    }
}

// Can run twice, from the manager and again from the destructor; the second call finds no object
// and empty lists.
void UIWrapEffect::Dispose() {
    if (Host::GameObject* object = go()) Host::GameObject::Destroy(object);
    go_.Reset();
    particles_.clear();
    trails_.clear();
    OnPlayComplete.clear();
}

UIWrapEffectManager::UIWrapEffectManager(UIWrapEffect::TemplateSource templates, LuaCommand lua, UiPosition uiPosition)
    : templates_(std::move(templates)), lua_(std::move(lua)), uiPosition_(std::move(uiPosition)) {}

UIWrapEffectManager::~UIWrapEffectManager() { Dispose(); }

// Reuses the effect that has waited longest in the path's pool, or builds a new one. Either way
// Clear drops the timer and callbacks of the previous use.
UIWrapEffect* UIWrapEffectManager::GetFXInstance(std::string_view path) {
    UIWrapEffect* effect = nullptr;
    auto pool = pools.find(path);
    if (pool != pools.end() && !pool->second.empty()) {
        effect = pool->second.front();
        pool->second.erase(pool->second.begin());
    } else {
        owned_.push_back(std::make_unique<UIWrapEffect>(std::string(path), templates_));
        effect = owned_.back().get();
    }
    effect->Clear();
    return effect;
}

UIWrapEffect* UIWrapEffectManager::CreateFX(Gui::GObject* holder, std::string_view path,
                                            const Host::Vector3& position) {
    QUOR_ASSERT_MAIN_THREAD("UIWrapEffectManager::CreateFX");
    UIWrapEffect* effect = GetFXInstance(path);
    Host::Vector3 at = position;
    if (holder) {
        effect->InitHolder(*holder);
        const Host::Vector3 ui = uiPosition_ ? uiPosition_(position) : position;
        // Inside a holder the position is converted to UI coordinates, if a converter was given,
        // and flattened to z 0.
        at = {ui.x, ui.y, 0};
    }
    effect->SetPosition(at);
    effect->SetRotation(Host::Quaternion::identity());
    effect->SetEnable(true);
    effects.push_back(effect);
    return effect;
}

// Only hides and queues the effect, so it can be called from a completion callback while Update
// walks the running list. The flag keeps a second call from queueing the effect twice, which would
// put it in the pool twice.
void UIWrapEffectManager::Recycle(UIWrapEffect* effect) {
    if (!effect || effect->recycling) return;
    effect->recycling = true;
    effect->SetEnable(false);
    delQueue.push_back(effect);
}

void UIWrapEffectManager::PlaySuperPointFX(Gui::GObject& holder, Gui::GObject& targetHolder,
                                           const Host::Vector3& heroWorldPos, int starLevel, bool isOwnCamp,
                                           std::string_view path) {
    const Host::Vector3 target{targetHolder.x(), -targetHolder.y(), 0};
    if (starLevel <= 0) return;
    const float n = static_cast<float>(starLevel);
    // The flights follow one another within one second in total. With three stars each lasts 1/3
    // and the delays are 0, 1/3 and 2/3. Scale, callback and flight are set after CreateFX because
    // it resets all of them.
    for (int i = 1; i <= starLevel; ++i) {
        UIWrapEffect* effect = CreateFX(&holder, path, heroWorldPos);
        effect->SetScale(0.5f);
        effect->OnPlayComplete.push_back([this, isOwnCamp] {
            if (lua_) lua_("CmdGetSuperSkillEffect", isOwnCamp);
        });
        effect->PlayMoveAnimation(target, 1.0f / n, static_cast<float>(i - 1) / n);
    }
}

void UIWrapEffectManager::Update(float delta) {
    QUOR_ASSERT_MAIN_THREAD("UIWrapEffectManager::Update");
    // Queued effects go to their pools first, so none of them is updated again after being
    // recycled in an earlier frame.
    for (UIWrapEffect* effect : delQueue) {
        auto it = std::find(effects.begin(), effects.end(), effect);
        if (it != effects.end()) effects.erase(it);
        effect->recycling = false;
        pools[effect->Path()].push_back(effect);
    }
    delQueue.clear();
    // Walks by index because a completion callback may call CreateFX, which appends to the list
    // and could invalidate iterators. An effect added this way is updated in the same pass.
    for (std::size_t i = 0; i < effects.size(); ++i) effects[i]->Update(delta, *this);
}

void UIWrapEffectManager::Dispose() {
    // The lists of plain pointers are emptied before the effects they point to are destroyed.
    pools.clear();
    effects.clear();
    delQueue.clear();
    for (auto& effect : owned_) effect->Dispose();
    owned_.clear();
}

// Counts effects ready for reuse; a recycled one is included only after the next Update.
std::size_t UIWrapEffectManager::PooledCount(std::string_view path) const {
    auto it = pools.find(path);
    return it == pools.end() ? 0 : it->second.size();
}

}  // namespace Engine
