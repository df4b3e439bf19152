#pragma once
// One projectile of a skill, for display only: it starts at a caster or a point, flies for its
// lifetime (counted in logic frames) to a fixed point or after a monster, and on arrival plays the
// skill's hit effect and sound. Nothing of it is rolled back beyond its existence. Main thread only.
#include "config/ConfigSkillUnit.pb.h"
#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/GObject.h"
#include "host/Math.h"

#include <string>

namespace Quor {

class Actor;
class IFxEffect;

enum class TrajTargetType : int { Static = 0, Follow = 1 };
enum class OrbitType : int { Straight = 0, Curve = 1, Falling = 2, Curve_LockRot = 3 };

// The projectile's views: render, move and trail, as the projectile drives them.
class ITrajectoryView {
public:
    virtual ~ITrajectoryView() = default;
    virtual void SetCurveCoeff(float coeff) = 0;
    // The trail: its skin, frequency, start delay and offset range.
    virtual void InitTrail(const std::string& skin, int frequency, float startDelay, const Host::Vector3& min,
                           const Host::Vector3& max) = 0;
    virtual bool HasTrail() const = 0;
    // Move, render and trail components on or off.
    virtual void SetViewsEnabled(bool enable) = 0;
    virtual void SetMoveDuration(float seconds) = 0;
    virtual void SetRenderScale(float scale) = 0;
    virtual float RenderScale() const = 0;
    virtual Host::Vector3 RenderPos() const = 0;
    virtual float RenderRot() const = 0;
};

class RecordingTrajectoryView : public Engine::BaseComponent<Engine::GObject>, public ITrajectoryView {
public:
    void SetCurveCoeff(float value) override { curveCoeff = value; }
    void InitTrail(const std::string& skin, int frequency, float startDelay, const Host::Vector3& min,
                   const Host::Vector3& max) override {
        trailSkin = skin;
        trailFrequency = frequency;
        trailStartDelay = startDelay;
        trailMin = min;
        trailMax = max;
    }
    bool HasTrail() const override { return !trailSkin.empty(); }
    void SetViewsEnabled(bool value) override { viewsEnabled = value; }
    void SetMoveDuration(float value) override { moveDuration = value; }
    void SetRenderScale(float value) override { renderScale = value; }
    float RenderScale() const override { return renderScale; }
    Host::Vector3 RenderPos() const override { return renderPos; }
    float RenderRot() const override { return 0.0f; }

    float curveCoeff = 0;
    std::string trailSkin;
    int trailFrequency = 0;
    float trailStartDelay = 0;
    Host::Vector3 trailMin, trailMax, renderPos;
    bool viewsEnabled = true;
    float moveDuration = 0;
    float renderScale = 1;
};

class Trajectory : public Engine::BaseEntity {
public:
    static constexpr int FrameTime = 100;  // ms per logic frame

    Trajectory() = default;

    const Config::ConfigSkillUnit* Config_ = nullptr;  // the skill row, or none
    TrajTargetType TargetType = TrajTargetType::Static;
    OrbitType Orbit = OrbitType::Straight;
    int LifeTime = 0;
    Host::Vector3 TargetPos;
    Host::Vector3 StartPos;
    ITrajectoryView* View = nullptr;  // a component of this projectile

    // A fixed point, with or without the destroy effect on arrival.
    void InitInfo(int lifeTime, const Host::Vector3& targetPos, bool destroyEffect, int delay);
    // Aimed at an actor.
    void InitInfo(int lifeTime, Actor* caster, Actor* atkTarget, int delay);
    // A fixed point with a known caster.
    void InitInfo(int lifeTime, Actor* caster, const Host::Vector3& targetPos, int delay);
    void SetActorInfo(Actor* caster, Actor* atkTarget);

    Actor* Caster() const { return caster; }
    Actor* AtkTarget() const { return atkTarget; }
    int DelayDisplay() const { return delayDisplay; }
    bool DestroyEffect() const { return destroyEffect; }
    IFxEffect* LockFx() const { return lockFx; }
    Host::Vector3 RenderPos() const { return View ? View->RenderPos() : Host::Vector3{}; }

    void Start() override;
    void PreStart() override;
    void Update(float delta) override;
    void Clear() override;

protected:
    void OnInitial() override;
    void LoadConfig(int id) override;
    void OnTick() override;

private:
    void PlayDestroyEffects();

    bool destroyEffect = false;
    Actor* caster = nullptr;
    Actor* atkTarget = nullptr;
    int delayDisplay = 0;
    IFxEffect* lockFx = nullptr;
};

}  // namespace Quor
