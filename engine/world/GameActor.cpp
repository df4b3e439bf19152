/*
 * Keeps an actor in step with a scene object that may arrive after play has begun. Each transform
 * setter calls the Actor version and then updates the scene object, if there is one.
 * PlaceAndAttach pushes the stored position and rotation onto the object, enables it and hangs it
 * on the parent pawn. It runs from BeginPlay, or from SetSceneObject when a load was still
 * pending.
 */
#include "engine/world/GameActor.h"

#include "engine/world/Pawn.h"
#include "host/Camera.h"
#include "presentation/RenderComponent.h"

namespace Engine {

ComponentClass GameActor::RenderCompType() { return &MakeComponent<RenderComponent>; }

void GameActor::Initialize() {
    // A repeated call keeps the component already made.
    if (renderComp) return;
    Component* made = Adopt(RenderCompType()(*this));
    renderComp = dynamic_cast<RenderComponent*>(made);
}

void GameActor::PlaceAndAttach() {
    SetPositionAndRotation(position, rotation);
    SetEnable(true);
    // AttachToDummy adds an actor once per socket, so running this again does not bind it twice.
    if (parent) parent->AttachToDummy(boneName, this);
}

void GameActor::BeginPlay() {
    Actor::BeginPlay();
    if (OnSceneObjectLoaded) return;  // still loading: SetSceneObject finishes the job
    PlaceAndAttach();
}

void GameActor::SetSceneObject(Host::GameObject* sceneObject) {
    go = sceneObject;
    // A recycled actor keeps the object but switches it off, and its callbacks are dropped without
    // being called.
    if (!recycled) {
        OnSceneObjectLoaded(sceneObject);
        PlaceAndAttach();
    } else if (Host::GameObject* g = go.Get()) {
        g->SetActive(false);
    }
    // Emptying the list also tells the next BeginPlay that no load is pending.
    OnSceneObjectLoaded.Clear();
}

void GameActor::CreateNewSceneObject(const Host::GameObject& sceneTemplate) {
    SetSceneObject(Host::GameObject::Instantiate(sceneTemplate, position, rotation));
}

void GameActor::SetTransform(const Host::Vector3& pos, const Host::Quaternion& rot) {
    Actor::SetTransform(pos, rot);
    if (Host::GameObject* g = go.Get()) g->transform()->SetPositionAndRotation(pos, rot);
}

void GameActor::SetLocation(const Host::Vector3& pos) {
    Actor::SetLocation(pos);
    if (Host::GameObject* g = go.Get()) g->transform()->SetPosition(pos);
}

void GameActor::SetRotation(const Host::Quaternion& rot) {
    Actor::SetRotation(rot);
    if (Host::GameObject* g = go.Get()) g->transform()->SetRotation(rot);
}

void GameActor::SetPositionAndRotation(const Host::Vector3& pos, const Host::Quaternion& rot) {
    Actor::SetPositionAndRotation(pos, rot);
    if (Host::GameObject* g = go.Get()) g->transform()->SetPositionAndRotation(pos, rot);
}

void GameActor::SetScale(const Host::Vector3& s) {
    Actor::SetScale(s);
    if (Host::GameObject* g = go.Get()) g->transform()->SetLocalScale(s);
}

void GameActor::SetEnable(bool enable) {
    Actor::SetEnable(enable);
    if (Host::GameObject* g = go.Get(); g && g->activeSelf() != enable) g->SetActive(enable);
}

void GameActor::Destroyed() {
    if (parent) {
        // The binding must go while parent still points to the pawn.
        parent->UnAttachToDummy(boneName, this);
        parent = nullptr;
    }
    if (Host::GameObject* g = go.Get()) g->transform()->SetParent(nullptr);
    Actor::Destroyed();
}

void GameActor::Dispose() {
    Host::GameObject::Destroy(go.Get());
    go.Reset();
    Actor::Dispose();
}

void GameActor::SetParent(Pawn* parentPawn, Util::FName name_) {
    parent = parentPawn;
    boneName = name_;
}

bool GameActor::IsInCameraView() const {
    const Host::Camera* camera = Host::Camera::main();
    if (!camera) return false;
    const Host::Vector3 v = camera->WorldToViewportPoint(position);
    // The edges count as inside: x = 1.0 passes and x = 1.01 fails.
    return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f;
}

}  // namespace Engine
