/*
 * Turns a monster's battle state into what is drawn, through three components that meet on the
 * Monster. The smoothing component eases the lane distance and writes ViewPos and SmoothDirIndex
 * back to the monster. The animation component watches that index and chooses the clip, and the
 * render component holds the sprite with its colour and hit flash. In the smoothing, Tick compares
 * battle frame counts to decide how quickly Update chases the logic distance, while ResetSmooth
 * snaps the view to the logic position.
 */
#include "presentation/MonsterViews.h"

#include "battle/map/CampMap.h"
#include "engine/battleworld/BattleEntity.h"
#include "presentation/SmoothDamp.h"
#include "util/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace Quor {

// ---- render ----

std::string MonsterRenderComponent::GetRenderPath() const {
    const Monster* monster = Owner();
    return monster ? monster->Atlas : std::string();
}

void MonsterRenderComponent::Start() {
    BaseRenderComponent<Monster>::Start();
    hitTime = -1;
    if (Monster* monster = Owner()) {
        SetColor(monster->MainColor);
        SetScale(monster->Scale);
        SetPosition(monster->ViewPos);
    }
}

void MonsterRenderComponent::Update(float delta) {
    BaseRenderComponent<Monster>::Update(delta);
    // A negative time means that no flash is running; StartHitEffect sets it to 0, which also
    // restarts one in progress.
    if (hitTime < 0) return;
    hitTime += delta;
    // The flash steps through its four colours at 30 per second: 0.05 s gives index 1, and from
    // about 0.133 s the index is 4 and the main colour returns.
    const int i = static_cast<int>(hitTime * 30);
    if (i < 4) {
        SetColor(hitEffect[static_cast<std::size_t>(i)]);
        return;
    }
    hitTime = -1;
    if (const Monster* monster = Owner()) SetColor(monster->MainColor);
}

// ---- animation ----

MonsterRenderComponent* MonsterAnimationComponent::Render() const {
    Monster* monster = Owner();
    return monster ? monster->GetComponent<MonsterRenderComponent>() : nullptr;
}

std::string MonsterAnimationComponent::GetAnimName(AnimType type, int skin) const {
    const Monster* monster = Owner();
    if (!monster) return std::string();
    // Skin 1 has no number in its clip names: with Skin "wolf" and direction 5 the run clip is
    // "wolf_run_5" for skin 1 and "wolf2_run_5" for skin 2.
    const std::string ext = skin == 1 ? std::string() : std::to_string(skin);
    switch (type) {
        case AnimType::Attack: return Util::Format("{0}{1}_atk_{2}", monster->Skin, ext, monster->LookAtDir());
        case AnimType::Run: return Util::Format("{0}{1}_run_{2}", monster->Skin, ext, monster->SmoothDirIndex);
        default: return std::string();
    }
}

void MonsterAnimationComponent::PlayAnimation(AnimType type, bool focus) {
    // With focus set, the same type is played again, which is needed when only the direction or
    // the skin in the clip name has changed.
    if (type == animType && !focus) return;
    animType = type;
    MonsterRenderComponent* render = Render();
    const std::string name = GetAnimName(type, skinId);
    if (!render || !render->HasAnimation(name)) {
        Engine::EngineLogger::LogFormat("monster animation clip is null,aniName:{0}", name);
        return;
    }
    if (type == AnimType::Attack) {
        render->SetPlaySpeed(kAttackSpeed);
        render->PlayAnimation(name, false);
    } else if (type == AnimType::Run) {
        // Run loops, while an attack plays once and is followed by Run from Update. No speed is
        // set here, because the smoothing component derives it from the current velocity.
        render->PlayAnimation(name, true);
        StopCastEffect();
    }
}

void MonsterAnimationComponent::PlayCastEffect(const std::string& path) {
    // One cast effect is held at a time; a new path is ignored until StopCastEffect has cleared
    // the pointer.
    if (path.empty() || castFX) return;
    const Monster* monster = Owner();
    if (!monster) return;
    castFX = FxManager::Instance().CreatePlay(path, monster->GetMiddleViewPos(), true, false,
                                              Engine::RenderLayer::RL_Effect);
}

void MonsterAnimationComponent::StopCastEffect() {
    if (!castFX) return;
    FxManager::Instance().Recycle(castFX);
    castFX = nullptr;
}

void MonsterAnimationComponent::Start() {
    skinId = 1;
    prevDirIndex = 0;
}

void MonsterAnimationComponent::Update(float /*delta*/) {
    const Monster* monster = Owner();
    if (!monster) return;
    // A turn needs another clip, so it starts Run even in the middle of an attack. As prevDirIndex
    // starts at 0, the first Update with a nonzero direction also starts Run.
    if (monster->SmoothDirIndex != prevDirIndex) {
        prevDirIndex = monster->SmoothDirIndex;
        PlayAnimation(AnimType::Run, true);
    }
    if (animType == AnimType::Attack) {
        MonsterRenderComponent* render = Render();
        if (render && render->HasReachEnd()) PlayAnimation(AnimType::Run, true);
    }
}

void MonsterAnimationComponent::SwitchSkin(int id) {
    if (id == skinId) return;
    MonsterRenderComponent* render = Render();
    // The switch is made only if the new skin has a clip for the current type; otherwise the old
    // skin stays in use.
    if (!render || !render->HasAnimation(GetAnimName(animType, id))) return;
    skinId = id;
    PlayAnimation(animType, true);
}

void MonsterAnimationComponent::StartHitEffect() {
    if (MonsterRenderComponent* render = Render()) render->StartHitEffect();
}

void MonsterAnimationComponent::ResetSmooth() {
    if (Monster* monster = Owner())
        if (auto* smooth = monster->GetComponent<MonsterSmoothComponent>()) smooth->ResetSmooth();
}

void MonsterAnimationComponent::PlayAttack(const Host::Vector3& /*aim*/, const std::string& castEffect) {
    PlayAnimation(AnimType::Attack, true);
    PlayCastEffect(castEffect);
}

float MonsterAnimationComponent::GetPlaySpeed() const {
    const MonsterRenderComponent* render = Render();
    return render ? render->GetPlaySpeed() : 1.0f;
}

// ---- smoothing ----

float MonsterSmoothComponent::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                                         float deltaTime) {
    return Engine::SmoothDamp(current, target, velocity, smoothTime, deltaTime);
}

void MonsterSmoothComponent::Start() {
    prevPointIndex = -1;
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const float tick = static_cast<float>(world ? world->TickIntervalTime() : 100);
    // Smoothing times are counted in logic ticks: a 100 ms tick, also the fallback without a
    // battle world, gives 0.2 s for normal motion and 0.6 s for pursuit.
    normalMoveTime = 2 * tick / 1000.0f;
    pursueMoveTime = 6 * tick / 1000.0f;
    smoothMoveTime = normalMoveTime;
    ResetSmooth();
}

void MonsterSmoothComponent::ResetSmooth() {
    Monster* monster = Owner();
    if (!monster) return;
    // Update scales velocity by 0.001 for the clip speed, so 1000 corresponds to normal speed.
    curVelocity = 1000;
    smoothElapseFrame = monster->ElapseFrameRate();
    smoothMoveDist = monster->MoveDist();
    // The view position has to be set before ChangeMovePoint, which measures the facing from it.
    monster->ViewPos = monster->Pos.ToVector3();
    if (!monster->campMap) return;
    Engine::FVector2 point;
    const int index = monster->campMap->GetOffsetPoint(smoothMoveDist, point);
    if (index >= 0) ChangeMovePoint(index);
}

void MonsterSmoothComponent::Tick() {
    const Monster* monster = Owner();
    if (!monster) return;
    const int e = monster->ElapseFrameRate();
    // The highest frame seen is remembered, and falling behind it means that the logic was rolled
    // back. From 120, a drop to 117 keeps 120 and chases with the slower time until the logic
    // passes 120 again. A drop to 112 exceeds the limit of 5, so frame and distance are taken over
    // at once.
    if (e > smoothElapseFrame) {
        smoothElapseFrame = e;
        smoothMoveTime = normalMoveTime;
    } else if (e < smoothElapseFrame) {
        if (smoothElapseFrame - e > MaxErrorFrameRate) {
            smoothElapseFrame = e;
            smoothMoveDist = monster->MoveDist();
            smoothMoveTime = normalMoveTime;
        } else if (!monster->IsFixtureState && !monster->IsStandState) {
            smoothMoveTime = pursueMoveTime;
        }
    }
}

void MonsterSmoothComponent::Update(float delta) {
    Monster* monster = Owner();
    if (!monster || monster->IsFixtureState || monster->IsStandState) return;
    // SmoothDamp updates curVelocity in place, so the speed carries over from one frame to the
    // next.
    smoothMoveDist =
        static_cast<int>(SmoothDamp(static_cast<float>(smoothMoveDist), static_cast<float>(monster->MoveDist()),
                                    curVelocity, smoothMoveTime, delta));
    int index = -1;
    int total = 0;
    if (const CampMap* lane = monster->campMap) {
        Engine::FVector2 point;
        index = lane->GetOffsetPoint(smoothMoveDist, point, prevPointIndex);
        total = lane->TotalDist();
        if (index >= 0) {
            monster->ViewPos = point.ToVector3();
            // Facing is worked out only on entering another segment, after ViewPos has moved,
            // because the direction runs from there to the next point.
            if (index != prevPointIndex) {
                ChangeMovePoint(index);
                prevPointIndex = index;
            }
            if (monster->RenderComp)
                if (auto* anim = dynamic_cast<IAnimationComponent*>(monster->RenderComp))
                    anim->SetPlaySpeed(curVelocity * 0.001f);
        }
    }
    if (monster->RenderComp) monster->RenderComp->SetPosition(monster->ViewPos);
    // Without a lane or a valid point the index is still -1, and the sort order is left as it was.
    UpdateZOrder(index, total);
    monster->UpdateStateFXPosition(monster->ViewPos);
}

void MonsterSmoothComponent::ChangeMovePoint(int index) {
    Monster* monster = Owner();
    if (!monster || !monster->campMap) return;
    const Host::Vector3 next = monster->campMap->GetPoint(index + 1).ToVector3();
    const float vx = next.x - monster->ViewPos.x;
    const float vy = next.y - monster->ViewPos.y;
    const float vz = next.z - monster->ViewPos.z;
    const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
    float angle = 0.0f;
    // Degrees run clockwise from straight up: a move along positive x gives 90, one along negative
    // x gives 360 - 90 = 270. The clamp keeps rounding errors out of acos, and a zero-length step
    // leaves the angle at 0.
    if (length > 1e-15f) angle = std::acos(std::clamp(vy / length, -1.0f, 1.0f)) * 57.29578f;
    // z of up x v is -vx: a turn to the right runs clockwise.
    if (-vx > 0.0f) angle = 360.0f - angle;
    monster->SmoothDirIndex = monster->GetDirIndexByAngle(angle);
}

void MonsterSmoothComponent::UpdateZOrder(int index, int total) {
    Monster* monster = Owner();
    if (index < 0 || !monster || !monster->RenderComp) return;
    // For directions 4 to 6 the order grows with distance, for the others it falls. At distance
    // 300 of 1000 the value is 300 or 700.
    if (monster->SmoothDirIndex >= 4 && monster->SmoothDirIndex <= 6)
        monster->RenderComp->SetZOrder(smoothMoveDist);
    else
        monster->RenderComp->SetZOrder(total - smoothMoveDist);
}

}  // namespace Quor
