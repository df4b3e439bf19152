/*
 * Moves a pawn along with its controller and keeps the sockets that other actors hang from.
 * SetSceneObject fills the socket map from the scene object's children; attaching and detaching
 * then look sockets up by the hash of the dummy's name. Each Tick takes over the controller's
 * position at once, but turns towards its rotation at a limited speed. Speed, death and revival
 * are passed on to the animation component.
 */
#include "engine/world/Pawn.h"

#include "engine/world/Controller.h"
#include "presentation/AnimatorComponent.h"
#include "presentation/PawnRenderComponent.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Engine {

ComponentClass Pawn::RenderCompType() { return &MakeComponent<PawnRenderComponent>; }

ComponentClass Pawn::AnimCompType() { return &MakeComponent<AnimatorComponent>; }

void Pawn::BeginPlay() {
    GameActor::BeginPlay();
    IsDead = false;
}

void Pawn::SetSceneObject(Host::GameObject* sceneObject) {
    // Load callbacks run inside this call, before the new sockets exist.
    GameActor::SetSceneObject(sceneObject);
    boneSockets.clear();
    hasBoneSockets = true;
    Host::GameObject* g = go.Get();
    if (!g) return;
    for (Host::Transform* child : g->transform()->children()) {
        std::string lower = child->name();
        // Lower case is for the test only: Dummy_Hand and dummy_hand both pass, while the key
        // below uses the name as spelled.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("dummy_") == std::string::npos) continue;
        // A later child of the same name replaces the earlier one's transform.
        boneSockets[Util::FName::HashOf(child->name())].tran = child;
    }
}

void Pawn::AttachToDummy(Util::FName dummy, GameActor* actor) {
    hasBoneSockets = true;
    if (!actor) return;
    auto it = boneSockets.find(dummy.GetHashCode());
    if (it != boneSockets.end()) {
        BoneSocket& socket = it->second;
        // An actor may attach again when its scene object arrives, so it is added only if not yet
        // bound.
        if (std::find(socket.bindActors.begin(), socket.bindActors.end(), actor) == socket.bindActors.end())
            socket.bindActors.push_back(actor);
        Host::Transform* tran = socket.tran.Get();
        Host::GameObject* child = actor->go.Get();
        if (tran && child) {
            child->transform()->SetParent(tran, false);
            child->transform()->SetLocalPosition(Host::Vector3::zero());
            child->transform()->SetLocalRotation(Host::Quaternion::identity());
        }
    }
    // Recorded even when the socket is unknown, so GameActor::PlaceAndAttach can try again later.
    actor->SetParent(this, dummy);
}

void Pawn::UnAttachToDummy(Util::FName dummy, GameActor* actor) {
    auto it = boneSockets.find(dummy.GetHashCode());
    if (it == boneSockets.end() || !actor) return;
    std::erase(it->second.bindActors, actor);
}

void Pawn::DummyTransform(const std::string& dummy, Host::Vector3& outPosition, Host::Quaternion& outRotation) {
    auto it = boneSockets.find(Util::FName::HashOf(dummy));
    if (it != boneSockets.end())
        if (Host::Transform* tran = it->second.tran.Get()) {
            outPosition = tran->position();
            outRotation = tran->rotation();
            return;
        }
    // An unknown dummy, or one whose transform is gone, gives the pawn's own place.
    outPosition = position;
    outRotation = rotation;
}

void Pawn::Tick(float deltaSeconds) {
    Actor::Tick(deltaSeconds);
    if (!controller) return;
    const Host::Vector3 target = controller->position;
    // A zero frame time would divide by zero: the velocity is then zero.
    const float inv = deltaSeconds != 0.0f ? 1.0f / deltaSeconds : 0.0f;
    // Computed while position still holds the old place: 0.5 units in 0.1 seconds gives 5 per
    // second.
    SetVelocity({(target.x - position.x) * inv, (target.y - position.y) * inv, (target.z - position.z) * inv});
    if (!(target == position)) SetLocation(target);
    SetRotationByTick(deltaSeconds, controller->rotation);
}

void Pawn::SetVelocity(const Host::Vector3& vel) {
    velocity = vel;
    if (auto* animator = dynamic_cast<AnimatorComponent*>(animComp)) animator->SetVelocity(vel.magnitude());
}

void Pawn::SetRotationByTick(float deltaSeconds, const Host::Quaternion& targetRot) {
    if (rotation == targetRot) return;
    const Host::Vector3 current = Host::Transform::EulerAngles(rotation);
    const float targetYaw = Host::Transform::EulerAngles(targetRot).y;
    const float d = targetYaw - current.y;
    Host::Quaternion next = targetRot;
    // Within one degree of yaw the full target rotation is taken, pitch and roll included; until
    // then only yaw changes.
    if (std::abs(d) > 1.0f) {
        const float step = rotSpeed * deltaSeconds;
        float yaw;
        // Turns the short way round. From yaw 350 to 10, d is -340, so yaw grows by at most 20;
        // with rotSpeed 10 and 0.1 seconds the step is 1, giving 351.
        if (d < 0.0f)
            yaw = d > -180.0f ? current.y - std::min(-d, step) : current.y + std::min(d + 360.0f, step);
        else
            yaw = d < 180.0f ? current.y + std::min(d, step) : current.y - std::min(360.0f - d, step);
        next = Host::Transform::Euler(current.x, yaw, current.z);
    }
    SetRotation(next);
}

void Pawn::TakeDead(float /*timeLeft*/) {
    IsDead = true;
    AnimatorTrigger("die", false);
}

void Pawn::TakeAlive() {
    // Cleared before the check, so a pawn without an animation component also comes alive.
    IsDead = false;
    if (!animComp) return;
    if (auto* animator = dynamic_cast<AnimatorComponent*>(animComp)) animator->SimulateAnimator();
    animComp->SetTrigger("alive");
}

void Pawn::AnimatorTrigger(const std::string& anim, bool /*bAffectAttachment*/) {
    if (animComp) animComp->SetTrigger(anim);
}

}  // namespace Engine
