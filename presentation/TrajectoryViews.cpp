/*
 * Moves and draws projectiles and pitfalls from the battle's data. On each update the flight turns
 * elapsed time into a ground position, derives the drawn position and rotation from the orbit, and
 * pushes both to the picture, which passes them on to its effect; the trail reads them back from
 * the picture to place its puffs. The effects held in fx, wrapFX and coolFX are borrowed from
 * pools and handed back with Recycle, while the shadow belongs to the picture. A pitfall's view
 * works alone and, once smoothing is switched on, glides along its camp map's path.
 */
#include "presentation/TrajectoryViews.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleScenePorts.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Transform.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FxManager.h"
#include "presentation/ParticleSystemManager.h"
#include "presentation/SmoothDamp.h"
#include "presentation/UIWrapEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Engine {
namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
// Below this length a direction is none: the picture keeps its last rotation.
constexpr float kEpsilon = 1e-5f;

Host::Vector3 Add(const Host::Vector3& a, const Host::Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Host::Vector3 Sub(const Host::Vector3& a, const Host::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Host::Vector3 Mul(const Host::Vector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// The rotation about the view axis that turns the right axis towards v.
Host::Quaternion TurnRightTo(const Host::Vector3& v) {
    // The z of v plays no part: (0, 1) gives atan2(1, 0), so 90 degrees. A zero vector gives 0
    // degrees, so callers that want to keep the old rotation must test the length first.
    return Host::Quaternion::AngleAxis(std::atan2(v.y, v.x) * kRadToDeg, Host::Vector3::forward());
}

// Holds only for rotations about the view axis, where z is sin(angle / 2) and w is cos(angle / 2).
// A quarter turn has z = w = 0.707, so atan2 gives 45 degrees and the doubling gives 90.
float DegreesOf(const Host::Quaternion& q) { return 2.0f * std::atan2(q.z, q.w) * kRadToDeg; }

// Null when the running port is unset or is another implementation, so each caller tests the
// result and goes without the effect.
UIWrapEffectManager* UiEffects() { return dynamic_cast<UIWrapEffectManager*>(Quor::RunningPorts().uiEffects); }
ParticleSystemManager* Puffs() { return dynamic_cast<ParticleSystemManager*>(Quor::RunningPorts().particles); }

// Without a battle world this is false, and a pitfall then starts with neither effects nor sound.
bool IsPlayRender() {
    const BattleEntity* world = BattleEntity::Instance();
    return world && world->IsPlayRender();
}

// The trails' offsets: display only, so not the battle's deterministic source.
std::minstd_rand& TrailRandom() {
    // The seed is fixed and the generator is shared by all trails, so the offsets depend on the
    // order in which the trails draw from it.
    static std::minstd_rand random(20240601);
    return random;
}

float Between(float a, float b) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    // Bounds may come in either order. Equal bounds return before the generator is touched, so a
    // trail without spread draws no random numbers.
    if (!(hi > lo)) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(TrailRandom());
}

}  // namespace

// ---- picture ----

TrajectoryRenderComponent::~TrajectoryRenderComponent() = default;

void TrajectoryRenderComponent::Start() { LoadSkin(); }

// The resolved path decides the kind of picture: one with a slash is played by the effect pool and
// gets a ground shadow, one without is a wrapped UI effect and gets none. A picture already
// present is kept, so calling this again before Clear creates no second one.
void TrajectoryRenderComponent::LoadSkin() {
    Quor::Trajectory* trajectory = Owner();
    if (!trajectory || !trajectory->Config_) return;
    Quor::IFxManager& pool = Quor::FxManager::Instance();
    auto* manager = dynamic_cast<FxManager*>(&pool);
    const std::string path = manager ? manager->GetCampFxPath(trajectory->Config_->skin(), trajectory->CampType())
                                     : trajectory->Config_->skin();
    if (path.empty()) return;
    const Host::Vector3 start = trajectory->StartPos;
    if (path.find('/') != std::string::npos) {
        if (fx) return;
        fx = pool.CreatePlay(path, start, true, true, RenderLayer::RL_Effect);
        if (!fx) return;
        if (!shadow) {
            shadow = std::make_unique<BaseRender>();
            shadow->SetLayer(RenderLayer::RL_EffectShadow);
        }
        // Without a renderer shadowShown stays false, and OnEnable and Update then leave the
        // shadow alone.
        if (ClusterRenderManager* renderer = ClusterRenderManager::Instance) {
            renderer->AddRenderComp(shadow.get(), nullptr);
            shadowShown = true;
        }
        shadow->SetPosition(start);
    } else if (!wrapFX) {
        if (UIWrapEffectManager* ui = UiEffects()) wrapFX = ui->CreateFX(path, start);
    }
}

// The position is stored even when no effect could be created, because the trail and RenderPos
// read it from here.
void TrajectoryRenderComponent::SetPosition(const Host::Vector3& p) {
    pos = p;
    if (fx) fx->SetPosition(p);
    if (wrapFX) wrapFX->SetPosition(p);
}

void TrajectoryRenderComponent::SetRotation(const Host::Quaternion& q) {
    rot = q;
    // A sprite effect takes the quaternion as it is; any other pooled effect takes only an angle
    // in degrees, so the rotation is reduced to its turn about the view axis.
    if (auto* sprite = dynamic_cast<FxEffect*>(fx)) {
        sprite->SetRotation(q);
    } else if (fx) {
        fx->SetRotation(DegreesOf(q));
    }
    if (wrapFX) wrapFX->SetRotation(q);
}

// The value is stored for RenderScale in every case, but only a sprite effect and the shadow are
// resized; the shadow keeps its z scale at 1.
void TrajectoryRenderComponent::SetScale(float s) {
    scale = s;
    if (auto* sprite = dynamic_cast<FxEffect*>(fx)) sprite->SetScale(s);
    if (shadow) shadow->SetScale({s, s, 1});
}

void TrajectoryRenderComponent::OnEnable() {
    if (fx) fx->SetEnable(true);
    if (shadow && shadowShown) shadow->SetEnable(true);
    if (wrapFX) wrapFX->SetEnable(true);
}

void TrajectoryRenderComponent::OnDisable() {
    if (fx) fx->SetEnable(false);
    if (shadow) shadow->SetEnable(false);
    if (wrapFX) wrapFX->SetEnable(false);
}

void TrajectoryRenderComponent::Update(float delta) {
    if (shadow && shadowShown) shadow->Update(delta);
}

// Ends one life of a reused projectile. The borrowed effects go back to their pools and the
// pointers become null, which also lets the next LoadSkin create a picture, since it returns early
// while fx is set. The shadow only leaves the renderer and its object is kept.
void TrajectoryRenderComponent::Clear() {
    if (fx) Quor::FxManager::Instance().Recycle(fx);
    fx = nullptr;
    if (shadow) shadow->Remove();
    shadowShown = false;
    if (wrapFX)
        if (UIWrapEffectManager* ui = UiEffects()) ui->Recycle(wrapFX);
    wrapFX = nullptr;
    pos = {};
    rot = Host::Quaternion::identity();
    scale = 1;
}

// ---- flight ----

Host::Quaternion TrajectoryMoveComponent::quat() { return TurnRightTo({-fallingOffset.x, -fallingOffset.y, 0}); }

// Resets the flight for a new life. The picture must already be on the projectile: if it isn't
// found here, Update does nothing for the whole flight.
void TrajectoryMoveComponent::Start() {
    Quor::Trajectory* trajectory = Owner();
    if (!trajectory) return;
    renderComp = trajectory->GetComponent<TrajectoryRenderComponent>();
    curPos = trajectory->StartPos;
    if (renderComp) renderComp->SetScale(1);
    targetPos = trajectory->TargetPos;
    deltaPos = Sub(targetPos, curPos);
    elapseDelta = 0;
    if (!renderComp) return;
    switch (trajectory->Orbit) {
        case Quor::OrbitType::Falling: {
            // Matches what Update computes for zero elapsed time, so the first frame doesn't jump.
            // The offset (1, 4, 5) puts the shadow 4 above the target and the picture at 4 + 5 *
            // 0.364 = 5.82 above it, at scale 4. The rotation follows the offset back down, about
            // -104 degrees.
            const Host::Vector3 p = Add(targetPos, fallingOffset);
            if (renderComp->shadow) renderComp->shadow->SetPosition({p.x, p.y, 0});
            renderComp->SetPosition({p.x, p.y + p.z * tan, 0});
            renderComp->SetRotation(quat());
            renderComp->SetScale(4);
            break;
        }
        case Quor::OrbitType::Straight:
        case Quor::OrbitType::Curve:
        case Quor::OrbitType::Curve_LockRot: renderComp->SetPosition(curPos); break;
        default: break;
    }
}

void TrajectoryMoveComponent::Update(float delta) {
    Quor::Trajectory* trajectory = Owner();
    if (!trajectory || !renderComp) return;
    const Host::Vector3 start = trajectory->StartPos;
    // A followed target is read again on each update, and the direction runs from the position
    // left by the previous update to the new target.
    if (trajectory->TargetType == Quor::TrajTargetType::Follow) {
        targetPos = trajectory->TargetPos;
        const Host::Vector3 to = Sub(targetPos, curPos);
        const float length = to.magnitude();
        // Arrived: no direction, so the last rotation stays.
        deltaPos = length > kEpsilon ? Mul(to, 1.0f / length) : Host::Vector3{};
    }
    elapseDelta += delta;
    // A flight of no time arrives at once.
    const float t = duration > 0 ? std::clamp(elapseDelta / duration, 0.0f, 1.0f) : 1.0f;
    // Interpolates from the fixed start and not from the last position, so the flight arrives on
    // time even when the target moves. Halfway through, a target that shifts by 2 moves the
    // projectile by 1.
    curPos = Add(start, Mul(Sub(targetPos, start), t));

    const bool turn = deltaPos.magnitude() > kEpsilon;
    const Host::Quaternion r = turn ? TurnRightTo(deltaPos) : renderComp->Rotation();
    const Host::Vector3 d = Sub(targetPos, start);
    const float m = d.sqrMagnitude();
    // Since curPos is start + d * t, s equals t * m: it runs from 0 at the start to m at the
    // target. With d = (4, 0), m is 16 and s is 4 after a quarter of the flight.
    const float s = Host::Vector3::Dot(Sub(curPos, start), d);
    BaseRender* shadow = renderComp->shadow.get();
    const auto orbit = trajectory->Orbit;
    switch (orbit) {
        case Quor::OrbitType::Straight:
            renderComp->SetPosition(curPos);
            renderComp->SetRotation(r);
            if (shadow) {
                // The shadow follows the same line slightly below the picture; its rotation is the
                // flight direction.
                shadow->SetPosition({curPos.x, curPos.y - 0.5f, curPos.z});
                shadow->SetRotation(r);
            }
            break;
        case Quor::OrbitType::Curve:
        case Quor::OrbitType::Curve_LockRot: {
            if (shadow) {
                shadow->SetPosition({curPos.x, curPos.y - 0.3f, curPos.z});
                shadow->SetRotation(r);
            }
            // Start on the target: no arc to draw, the picture stands at the target.
            if (m <= kEpsilon) {
                renderComp->SetPosition({targetPos.x, targetPos.y, 0});
                if (orbit == Quor::OrbitType::Curve_LockRot) renderComp->SetRotation(Host::Quaternion::identity());
                break;
            }
            const float length = std::sqrt(m);
            // The height is a parabola, zero at both ends and highest halfway. For a distance of 4
            // with coeff 1, the middle has s = 8, so (8 - 64 / 16) * 0.364 = 1.46. The shadow set
            // above stays on the straight ground line.
            renderComp->SetPosition({curPos.x, curPos.y + coeff * (s - s * s / m) * tan, 0});
            if (orbit == Quor::OrbitType::Curve_LockRot) {
                renderComp->SetRotation(Host::Quaternion::identity());
            } else {
                // The derivative of the drawn path, scaled by 1 / length. For the same flight it
                // is (1, 1.46) at the start, (1, 0) at the top and (1, -1.46) at the end, so the
                // picture noses up, levels off and dives. Dividing by length relies on the small m
                // case having left above.
                const Host::Vector3 tangent{d.x / length, d.y / length + (m - 2 * s) * coeff / length * tan, 0};
                renderComp->SetRotation(TurnRightTo(tangent));
            }
            break;
        }
        case Quor::OrbitType::Falling: {
            // The remaining fraction, kept in [0, 1] when a followed target moves back past the start.
            const float remain =
                m > kEpsilon ? std::clamp(Host::Vector3::Dot(Sub(targetPos, curPos), d) / m, 0.0f, 1.0f) : 0.0f;
            // The root makes the fall slow at first and fast near the ground. With a quarter of
            // the way left, a is 0.5, so half the offset remains and the scale is 3 * 0.5 + 1 =
            // 2.5; on landing the offset is gone and the scale is 1.
            const float a = std::sqrt(remain);
            const Host::Vector3 p = Add(targetPos, Mul(fallingOffset, a));
            if (shadow) {
                shadow->SetPosition({p.x, p.y, 0});
                shadow->SetRotation(quat());
            }
            renderComp->SetPosition({p.x, p.y + p.z * tan, 0});
            renderComp->SetRotation(quat());
            renderComp->SetScale(3 * a + 1);
            break;
        }
        default: break;
    }
}

// ---- trail ----

void TrajectoryTrailComponent::Initialize(const std::string& skin_, int frequency, float startDelay_, float minX,
                                          float minY, float maxX, float maxY) {
    skin = skin_;
    std::string atlasName, clip;
    valid_ = FxManager::ParsePath(skin, atlasName, clip);
    // A skin that doesn't parse switches the trail off twice over: the component is disabled, and
    // valid_ keeps Update from spawning even if something enables it again.
    if (!valid_) {
        spawnRemain = startDelay = std::numeric_limits<float>::max();
        SetEnable(false);
        return;
    }
    atlas = Util::FName(atlasName);
    anim = Util::FName(clip);
    spawnRemain = startDelay = startDelay_;
    // No frequency: one puff after the start delay and no more.
    interval = frequency > 0 ? 1.0f / static_cast<float>(frequency) : std::numeric_limits<float>::infinity();
    min = {minX, minY};
    max = {maxX, maxY};
}

// Each time the trail is enabled the start delay runs again from the beginning.
void TrajectoryTrailComponent::OnEnable() { spawnRemain = startDelay; }

// Counts down to the next puff and spawns at most one per call. With frequency 10 the interval is
// 0.1: a countdown of 0.02 and a delta of 0.03 leave -0.01, so one puff appears and the countdown
// becomes 0.09.
void TrajectoryTrailComponent::Update(float delta) {
    if (!valid_) return;
    spawnRemain -= delta;
    if (spawnRemain >= 0) return;
    Quor::Trajectory* trajectory = Owner();
    auto* render = trajectory ? trajectory->GetComponent<TrajectoryRenderComponent>() : nullptr;
    if (render) {
        const Host::Vector3 offset{Between(min.x, max.x), Between(min.y, max.y), 0};
        // The random offset is turned with the picture, so the spawn box stays fixed to it: an
        // offset of (-1, 0) on a picture turned by 90 degrees lands at (0, -1) from its position.
        const Host::Vector3 at = Add(render->Position(), Host::Transform::Rotate(render->Rotation(), offset));
        if (ParticleSystemManager* puffs = Puffs()) puffs->Create(atlas, anim, at, render->Rotation());
    }
    // Adding to the countdown, where assigning would drop the overshoot, keeps the average rate
    // independent of the frame rate as long as updates come faster than the interval. It is added
    // even without a picture.
    spawnRemain += interval;
}

void TrajectoryTrailComponent::Clear() {
    valid_ = false;
    skin.clear();
    spawnRemain = startDelay = std::numeric_limits<float>::max();
}

// ---- the projectile's view ----

void TrajectoryView::SetCurveCoeff(float value) {
    if (move) move->coeff = value;
}

void TrajectoryView::InitTrail(const std::string& skin, int frequency, float startDelay, const Host::Vector3& min,
                               const Host::Vector3& max) {
    GObject* self = Context();
    if (!self) return;
    // A reused projectile keeps its trail component, so it is added only once.
    if (!trail) trail = self->AddComponent<TrajectoryTrailComponent>();
    if (!trail) return;
    // Must come before Initialize, which disables the trail again when the skin is bad.
    trail->SetEnable(true);
    trail->Initialize(skin, frequency, startDelay, min.x, min.y, max.x, max.y);
}

bool TrajectoryView::HasTrail() const { return trail && trail->Valid(); }

void TrajectoryView::SetViewsEnabled(bool on) {
    if (move) move->SetEnable(on);
    if (render) render->SetEnable(on);
    // An invalid trail is skipped, so enabling the views can't wake a trail left over from an
    // earlier life.
    if (trail && trail->Valid()) trail->SetEnable(on);
}

void TrajectoryView::SetMoveDuration(float seconds) {
    if (move) move->duration = seconds;
}

void TrajectoryView::SetRenderScale(float value) {
    if (render) render->SetScale(value);
}

// Without a picture the getters answer with neutral values: scale 1, position zero and rotation 0
// degrees.
float TrajectoryView::RenderScale() const { return render ? render->Scale() : 1.0f; }

Host::Vector3 TrajectoryView::RenderPos() const { return render ? render->Position() : Host::Vector3{}; }

float TrajectoryView::RenderRot() const { return render ? DegreesOf(render->Rotation()) : 0.0f; }

// Null only when the view itself can't be added. The picture or the flight may still be missing,
// which is why the view's methods test each pointer before use.
Quor::ITrajectoryView* MakeTrajectoryView(GObject& trajectory) {
    auto* view = trajectory.AddComponent<TrajectoryView>();
    if (!view) return nullptr;
    // The picture starts before the flight, which reads it.
    view->render = trajectory.AddComponent<TrajectoryRenderComponent>();
    view->move = trajectory.AddComponent<TrajectoryMoveComponent>();
    return view;
}

// ---- pitfall ----

namespace {

Host::Quaternion Nlerp(const Host::Quaternion& a, Host::Quaternion b, float t) {
    // q and -q are the same rotation, so b is flipped when it lies on the far side; otherwise the
    // blend would take the long way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Host::Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Blending shortens the quaternion, so it is scaled back to unit length; a zero result is left
    // as it is to avoid dividing by zero.
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

}  // namespace

// Seeds the glide with the pitfall's real distance and position, so smoothing starts without a
// jump, and leaves it off until SetSmooth is called. This happens before the early return, so the
// state is valid even when nothing is shown.
void PitfallRenderComponent::Start() {
    Quor::Pitfall* pitfall = Owner();
    if (!pitfall) return;
    isSmooth = false;
    smoothMoveDist = pitfall->Dist;
    curVelocity = 0;
    viewPos = smoothPos = pitfall->Pos.ToVector3();
    smoothAngle = Host::Quaternion::identity();
    smoothMoveTime = static_cast<float>(Quor::Trajectory::FrameTime) / 1000.0f;
    const Config::ConfigSkillUnit* row = pitfall->SkillConfig;
    // Without battle data the camp counts as shown.
    const bool shown = !BattleDataMgr::HasInstance() ||
                       BattleDataMgr::Instance()->GetCampState(pitfall->CampType()) == CampState::Normal;
    if (!row || !shown || !IsPlayRender()) return;
    const std::string& path = row->circulationeffect();
    if (!path.empty()) {
        if (path.find('/') != std::string::npos) {
            fx = Quor::FxManager::Instance().CreatePlay(path, viewPos, true, false, RenderLayer::RL_BkgEffect);
        } else if (UIWrapEffectManager* ui = UiEffects()) {
            wrapFX = ui->CreateFX(path, viewPos);
        }
    }
    // No pointer to the appear effect is kept, so it neither moves with the pitfall nor changes
    // with the display state.
    if (!row->circulationappeareffect().empty())
        Quor::FxManager::Instance().CreatePlay(row->circulationappeareffect(), viewPos, false, false,
                                               RenderLayer::RL_Effect);
    if (row->hitsound() != 0 && SoundManager::Instance) hitSound = SoundManager::Instance->PlayEffect(row->hitsound());
}

void PitfallRenderComponent::OnEnable() {
    if (fx) fx->SetEnable(true);
    if (wrapFX) wrapFX->SetEnable(true);
}

// Gives the effects back where the projectile's picture would only hide them. OnEnable then finds
// null pointers until Start has created new ones. The UI manager accepts null, so wrapFX and
// coolFX need no test.
void PitfallRenderComponent::OnDisable() {
    if (fx) Quor::FxManager::Instance().Recycle(fx);
    fx = nullptr;
    if (UIWrapEffectManager* ui = UiEffects()) {
        ui->Recycle(wrapFX);
        ui->Recycle(coolFX);
    }
    wrapFX = coolFX = nullptr;
    if (hitSound && SoundManager::Instance) SoundManager::Instance->StopEffect(hitSound);
    hitSound = {};
}

// Swaps the normal picture for the cooling one and back. The cooling effect is created on first
// use and afterwards only shown or hidden; with no path configured, cooling just hides the normal
// picture.
void PitfallRenderComponent::SetDisplayState(bool isCool) {
    if (isCool) {
        const std::string* path = StaticConfigUtil::GetGlobal(82051);
        if (coolFX) {
            coolFX->SetEnable(true);
        } else if (path && !path->empty()) {
            if (UIWrapEffectManager* ui = UiEffects()) coolFX = ui->CreateFX(*path, viewPos);
        }
        if (fx) fx->SetEnable(false);
        if (wrapFX) wrapFX->SetEnable(false);
    } else {
        if (coolFX) coolFX->SetEnable(false);
        if (fx) fx->SetEnable(true);
        if (wrapFX) wrapFX->SetEnable(true);
    }
}

void PitfallRenderComponent::SetPosition(const Host::Vector3& p) {
    viewPos = p;
    if (fx) fx->SetPosition(p);
    if (wrapFX) wrapFX->SetPosition(p);
}

void PitfallRenderComponent::SetRotation(const Host::Quaternion& q) {
    if (auto* sprite = dynamic_cast<FxEffect*>(fx)) {
        sprite->SetRotation(q);
    } else if (fx) {
        fx->SetRotation(DegreesOf(q));
    }
    if (wrapFX) wrapFX->SetRotation(q);
}

void PitfallRenderComponent::Update(float delta) {
    Quor::Pitfall* pitfall = Owner();
    if (!isSmooth || !pitfall || !pitfall->campMap || !(delta > 0)) return;
    // The glide runs on the distance along the path, not on the position, so the picture follows
    // the bends. The result is cut to a whole distance, and curVelocity carries the speed to the
    // next update.
    smoothMoveDist = static_cast<int>(SmoothDamp(static_cast<float>(smoothMoveDist), static_cast<float>(pitfall->Dist),
                                                 curVelocity, smoothMoveTime, delta));
    FVector2 point;
    // A negative result means no point to show, so the picture keeps its place and rotation for
    // this update.
    if (pitfall->campMap->GetOffsetPoint(smoothMoveDist, point) < 0) return;
    smoothPos = point.ToVector3();
    // Must be taken before SetPosition below, which overwrites viewPos with the new place;
    // afterwards the difference would be zero.
    const Host::Vector3 v = Sub(smoothPos, viewPos);
    const float angle = v.sqrMagnitude() > 0 ? Host::Vector3::Angle(Host::Vector3::up(), v) : 0.0f;
    smoothAngle =
        Nlerp(smoothAngle, Host::Quaternion::AngleAxis(angle, Host::Vector3::forward()), smoothMoveTime * 0.5f);
    SetRotation(smoothAngle);
    SetPosition(smoothPos);
}

Quor::IPitfallView* MakePitfallView(GObject& pitfall) { return pitfall.AddComponent<PitfallRenderComponent>(); }

}  // namespace Engine
