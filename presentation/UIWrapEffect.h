#pragma once
// Particle-template effects: one instance of a template (a scene object with particle systems and
// trails, loaded by name with the effect kind), placed freely in the battle or inside a UI graph
// widget, optionally timed and optionally flying to a target; and their manager, which pools them by
// path and defers recycling to its update. Main thread only.
#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleScenePorts.h"
#include "host/GameObject.h"
#include "host/Math.h"
#include "host/Object.h"
#include "host/ParticleSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gui {
class GObject;
}
namespace Host {
class Prefab;
}

namespace Engine {

class UIWrapEffectManager;

class UIWrapEffect final : public Quor::IUiEffect {
public:
    // The template by name, or null when it cannot be loaded.
    using TemplateSource = std::function<std::shared_ptr<const Host::Prefab>(std::string_view path)>;

    UIWrapEffect(std::string path, const TemplateSource& templates);
    ~UIWrapEffect();
    UIWrapEffect(const UIWrapEffect&) = delete;
    UIWrapEffect& operator=(const UIWrapEffect&) = delete;

    const std::string& Path() const { return path_; }
    Host::GameObject* go() const { return go_.Get(); }
    const Host::Vector3& Position() const { return position_; }
    float Scale() const { return scale_; }
    const Host::Quaternion& Rotation() const { return rotation_; }
    bool Enable() const { return enable_; }

    void SetPosition(const Host::Vector3& position);
    void SetRotation(const Host::Quaternion& rotation);
    // Every trail is cleared first, so no streak joins the old and the new place.
    void SetEnable(bool enable) override;
    // The object (v, v, 1); each particle system its authored scale times v in x and y.
    void SetScale(float scale);
    // Hosts the object in the graph widget (its wrapper's object, made when it hosts none).
    void InitHolder(Gui::GObject& holder);
    // Back to a fresh start: untimed, unscaled, at the origin, no completion callbacks.
    void Clear();
    void SetDurationTime(float seconds) override;
    void PlayMoveAnimation(const Host::Vector3& target, float duration, float delay);
    void Update(float delta, UIWrapEffectManager& manager);
    void Dispose();

    std::vector<std::function<void()>> OnPlayComplete;
    float DurationTime() const { return durationTime_; }
    float TotalElapseTime() const { return totalElapseTime_; }
    float MoveSpeed() const { return moveSpeed_; }
    // The recorded particle systems with their authored local scales.
    const std::vector<std::pair<Host::Ref<Host::ParticleSystem>, Host::Vector3>>& Particles() const {
        return particles_;
    }
    std::size_t TrailCount() const { return trails_.size(); }

    // Set by Recycle until the effect is pooled: a second recycle is then a no-op.
    bool recycling = false;

private:
    std::string path_;
    Host::Ref<Host::GameObject> go_;
    Host::Vector3 position_;
    float scale_ = 1;
    Host::Quaternion rotation_ = Host::Quaternion::identity();
    bool enable_ = true;
    Host::Vector3 targetPos_;
    float durationTime_ = 0;
    float delayTime_ = 0;
    float moveSpeed_ = 0;
    float totalElapseTime_ = 0;
    std::vector<std::pair<Host::Ref<Host::ParticleSystem>, Host::Vector3>> particles_;
    std::vector<Host::Ref<Host::TrailRenderer>> trails_;
};

class UIWrapEffectManager final : public Quor::IScenePool, public Quor::IUiEffects {
public:
    // Sends a Lua command with one bool argument.
    using LuaCommand = std::function<void(std::string_view name, bool arg)>;
    // A world point as a UI point (the battle camera's screen point, then the UI root's local one).
    using UiPosition = std::function<Host::Vector3(const Host::Vector3& world)>;

    UIWrapEffectManager(UIWrapEffect::TemplateSource templates, LuaCommand lua, UiPosition uiPosition);
    ~UIWrapEffectManager() override;

    UIWrapEffect* CreateFX(std::string_view path, const Host::Vector3& position) override {
        return CreateFX(nullptr, path, position);
    }
    // Hosted in holder when one is given (then placed at the UI point of the world position).
    UIWrapEffect* CreateFX(Gui::GObject* holder, std::string_view path, const Host::Vector3& position);
    // Hidden now, pooled at the next update; a second recycle before then does nothing.
    void Recycle(UIWrapEffect* effect);
    // starLevel points fly one after another from the hero's place to the target widget; each sends
    // "CmdGetSuperSkillEffect" with isOwnCamp (taken now, at launch) when it arrives.
    void PlaySuperPointFX(Gui::GObject& holder, Gui::GObject& targetHolder, const Host::Vector3& heroWorldPos,
                          int starLevel, bool isOwnCamp, std::string_view path);
    void Update(float delta) override;
    void Dispose() override;

    int Count() const { return static_cast<int>(effects.size()); }
    std::size_t PooledCount(std::string_view path) const;

private:
    UIWrapEffect* GetFXInstance(std::string_view path);

    UIWrapEffect::TemplateSource templates_;
    LuaCommand lua_;
    UiPosition uiPosition_;
    std::vector<std::unique_ptr<UIWrapEffect>> owned_;
    std::map<std::string, std::vector<UIWrapEffect*>, std::less<>> pools;
    std::vector<UIWrapEffect*> effects;
    std::vector<UIWrapEffect*> delQueue;
};

}  // namespace Engine
