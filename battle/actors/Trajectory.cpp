/*
 * Drives one projectile from launch to impact and shows its effects and sounds. LoadConfig picks
 * the orbit and trail, an InitInfo overload sets lifetime, target and delay, PreStart fixes the
 * launch point and Start sets the flight time. From then on two clocks run: Update counts the
 * display delay down in render time and reveals the views, while OnTick counts logic frames and
 * ends the flight. delayDisplay links them, as time spent hidden is taken off the visible flight.
 */
#include "battle/actors/Trajectory.h"

#include "app/SoundManager.h"
#include "battle/actors/Actor.h"
#include "battle/actors/Hero.h"
#include "battle/actors/Monster.h"
#include "battle/data/TrajectoryOffsetMgr.h"
#include "battle/ports/ActorViews.h"
#include "config/ConfigDataGroup.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/EntityCollection.h"
#include "util/MainThread.h"

#include <algorithm>

namespace Quor {

namespace {

ITrajectoryView* RecordingView(Engine::GObject& trajectory) {
    return trajectory.AddComponent<RecordingTrajectoryView>();
}

// Shared by all projectiles and read in OnInitial, so a new factory affects just those initialised
// afterwards. While it is null, the recording view is used.
TrajectoryViewFactory viewFactory = nullptr;

bool IsPlayRender() {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world && world->IsPlayRender();
}

Host::Vector3 FirstTwo(const google::protobuf::RepeatedField<float>& values) {
    return {values.size() > 0 ? values.Get(0) : 0.0f, values.size() > 1 ? values.Get(1) : 0.0f, 0.0f};
}

void PlaySound(int soundId) {
    if (soundId != 0 && Engine::SoundManager::Instance) Engine::SoundManager::Instance->PlayEffectWithoutLoop(soundId);
}

// The caster view's clip speed; a speed of 0 or less counts as 1.
float CasterPlaySpeed(const Actor* caster) {
    // Just a monster with a view has its own clip speed. For another caster, or none, the cast
    // gives null and the speed is 1.
    const auto* monster = dynamic_cast<const Monster*>(caster);
    const float speed = monster && monster->View ? monster->View->GetPlaySpeed() : 1.0f;
    return speed > 0.0f ? speed : 1.0f;
}

}  // namespace

void Trajectory::SetViewFactory(TrajectoryViewFactory factory) { viewFactory = factory; }

void Trajectory::OnInitial() {
    QUOR_ASSERT_MAIN_THREAD("Trajectory::OnInitial");
    BaseEntity::OnInitial();
    View = (viewFactory ? viewFactory : &RecordingView)(*this);
}

void Trajectory::LoadConfig(int id) {
    // Reset first, so a missing skill row or missing tuning leaves a straight flight and not the
    // orbit of an earlier load.
    Orbit = OrbitType::Straight;
    Config_ = Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(id);
    if (!Config_) {
        Engine::EngineLogger::LogErrorFormat("Skill Config is null,id:{0}", id);
        return;
    }
    const auto* tuning = StaticConfigUtil::GetFXProperty(Config_->skin());
    if (!tuning) return;
    Orbit = static_cast<OrbitType>(tuning->trajectorytype());
    if (!View) return;
    View->SetCurveCoeff(tuning->trailcurvecoeff());
    if (!tuning->trailskin().empty()) {
        View->InitTrail(tuning->trailskin(), tuning->trailfrequency(), tuning->trailstartdelay(),
                        FirstTwo(tuning->trailoffsetmin()), FirstTwo(tuning->trailoffsetmax()));
    }
}

void Trajectory::InitInfo(int lifeTime, const Host::Vector3& targetPos, bool destroy, int delay) {
    LifeTime = lifeTime;
    TargetPos = targetPos;
    TargetType = TrajTargetType::Static;
    destroyEffect = destroy;
    delayDisplay = delay;
}

void Trajectory::InitInfo(int lifeTime, Actor* caster_, Actor* target, int delay) {
    LifeTime = lifeTime;
    delayDisplay = delay;
    SetActorInfo(caster_, target);
}

void Trajectory::InitInfo(int lifeTime, Actor* caster_, const Host::Vector3& targetPos, int delay) {
    LifeTime = lifeTime;
    caster = caster_;
    // The target is cleared because OnTick would otherwise end the flight when an earlier target
    // is disabled.
    atkTarget = nullptr;
    TargetPos = targetPos;
    TargetType = TrajTargetType::Static;
    delayDisplay = delay;
}

// A monster is followed at the middle of its view; another kind of actor is aimed at once, at its
// current position. Without a target, TargetPos keeps its value and the flight is static.
void Trajectory::SetActorInfo(Actor* caster_, Actor* target) {
    caster = caster_;
    atkTarget = target;
    if (!target) {
        TargetType = TrajTargetType::Static;
        return;
    }
    if (dynamic_cast<Monster*>(target)) {
        TargetPos = target->GetMiddleViewPos();
        TargetType = TrajTargetType::Follow;
    } else {
        TargetPos = target->Pos.ToVector3();
        TargetType = TrajTargetType::Static;
    }
}

void Trajectory::PreStart() {
    QUOR_ASSERT_MAIN_THREAD("Trajectory::PreStart");
    BaseEntity::PreStart();
    StartPos = Pos.ToVector3();
    auto* hero = dynamic_cast<Hero*>(caster);
    if (!hero || !hero->Config_) return;
    Host::Vector3 offset;
    // The launch offset depends on the hero's skin and facing, and grows with its scale: an x
    // offset of 0.5 at scale 2 moves the start by 1. Without an entry the projectile starts at its
    // own position.
    if (TrajectoryOffsetMgr::Instance()->GetTrajInfo(hero->Config_->actorskin(), hero->LookAtDir(), offset)) {
        StartPos.x += offset.x * hero->Scale;
        StartPos.y += offset.y * hero->Scale;
        StartPos.z += offset.z * hero->Scale;
    }
}

void Trajectory::Start() {
    BaseEntity::Start();
    if (delayDisplay > 0) {
        // The delay shrinks as the caster's clip speeds up. A delay of 300 ms at speed 1.5 becomes
        // 200, so a lifetime of 1000 leaves 800 ms of flight, passed to the view as 0.8 seconds.
        if (caster) delayDisplay = static_cast<int>(static_cast<float>(delayDisplay) / CasterPlaySpeed(caster));
        if (View) View->SetViewsEnabled(false);
    }
    // A delay past the lifetime gives the shortest flight, never a negative one.
    const int flight = std::max(0, LifeTime - delayDisplay);
    if (View) View->SetMoveDuration(static_cast<float>(flight) * 0.001f);
}

void Trajectory::Update(float delta) {
    BaseEntity::Update(delta);
    // A negative delay means the projectile has been revealed, which makes the code below run once
    // per flight. With a delay of 100 and updates of 50 ms, the count goes 50, 0, -50 and the
    // third update reveals it; a delay of 0 reveals it on the first update of at least 1 ms.
    if (!Enable() || delayDisplay < 0) return;
    delayDisplay -= static_cast<int>(delta * 1000.0f);
    if (delayDisplay >= 0) return;
    if (View) {
        View->SetViewsEnabled(true);
        View->SetRenderScale(Pos.scale);
    }
    if (Config_ && IsOwnCamp()) PlaySound(Config_->hitsound());
    // The warning effect marks the target's position at the moment of reveal. It is kept in lockFx
    // because it has to be recycled by hand.
    if (!lockFx && Config_ && !Config_->warning().empty() && atkTarget) {
        lockFx = FxManager::Instance().CreatePlay(Config_->warning(), atkTarget->Pos.ToVector3(), true, true,
                                                  Engine::RenderLayer::RL_BkgEffect);
    }
}

void Trajectory::OnTick() {
    const bool casterOk = !caster || caster->Enable();
    const bool targetOk = !atkTarget || atkTarget->Enable();
    // A lifetime of 950 ms flies through frame 9 (900 ms) and ends on frame 10. A caster or target
    // that is no longer enabled ends it early; a missing one doesn't.
    if (static_cast<long long>(ElapseFrameRate()) * FrameTime < LifeTime && casterOk && targetOk) {
        if (TargetType == TrajTargetType::Follow && atkTarget) TargetPos = atkTarget->GetMiddleViewPos();
        return;
    }
    // Effects come before the recycle because they read atkTarget and destroyEffect, which Clear
    // resets.
    PlayDestroyEffects();
    if (Engine::BattleEntity* world = Engine::BattleEntity::Instance()) world->Trajectories().Recycle(this, false);
}

void Trajectory::PlayDestroyEffects() {
    IFxManager& pool = FxManager::Instance();
    // The marker is returned before the render check, so it goes away even when rendering is off.
    if (lockFx) {
        pool.Recycle(lockFx);
        lockFx = nullptr;
    }
    if (!IsPlayRender() || !Config_) return;
    const Host::Vector3 renderPos = RenderPos();
    // The same time test as in OnTick tells the two endings apart: still short of the lifetime
    // means the flight was cut off, so the destroy effect plays without a hit.
    if (static_cast<long long>(ElapseFrameRate()) * FrameTime < LifeTime) {
        pool.CreatePlay(Config_->destroyeffect(), renderPos, false, false, Engine::RenderLayer::RL_Effect);
    } else {
        if (atkTarget) {
            const Host::Vector3 at =
                dynamic_cast<Monster*>(atkTarget) ? atkTarget->GetMiddleViewPos() : atkTarget->Pos.ToVector3();
            pool.CreatePlay(Config_->hiteffect(), at, false, false, Engine::RenderLayer::RL_Effect);
            if (IsOwnCamp()) PlaySound(Config_->behitsound());
        } else {
            pool.CreatePlay(Config_->hiteffect(), renderPos, false, false, Engine::RenderLayer::RL_Effect);
        }
        if (destroyEffect)
            pool.CreatePlay(Config_->destroyeffect(), renderPos, false, false, Engine::RenderLayer::RL_Effect);
    }
}

void Trajectory::Clear() {
    BaseEntity::Clear();
    destroyEffect = false;
    caster = nullptr;
    atkTarget = nullptr;
    // Covers a projectile cleared without reaching PlayDestroyEffects. Both places null lockFx, so
    // the effect is recycled once.
    if (lockFx) {
        FxManager::Instance().Recycle(lockFx);
        lockFx = nullptr;
    }
}

}  // namespace Quor
