#pragma once
// An actor with a scene object that mirrors its transform. The scene object may arrive later
// (loading); placement, enabling and bone attachment then wait for SetSceneObject.
#include "engine/world/Actor.h"
#include "host/GameObject.h"
#include "util/Delegate.h"

namespace Engine {

class Pawn;
class RenderComponent;

class GameActor : public Actor {
public:
    Host::GameObject* sceneObj() const { return go.Get(); }

    void Initialize() override;
    void BeginPlay() override;
    void Destroyed() override;
    void Dispose() override;
    void SetTransform(const Host::Vector3& pos, const Host::Quaternion& rot) override;
    void SetLocation(const Host::Vector3& pos) override;
    void SetRotation(const Host::Quaternion& rot) override;
    void SetPositionAndRotation(const Host::Vector3& pos, const Host::Quaternion& rot) override;
    void SetScale(const Host::Vector3& s) override;
    void SetEnable(bool enable) override;

    virtual ComponentClass RenderCompType();
    virtual void SetSceneObject(Host::GameObject* sceneObject);
    virtual void CreateNewSceneObject(const Host::GameObject& sceneTemplate);

    void SetParent(Pawn* parentPawn, Util::FName name);
    // The position in the main camera's viewport within [0, 1] on x and y; false without a camera.
    bool IsInCameraView() const;
    void AddSceneObjectCallBack(Act<Host::GameObject*> cb) { OnSceneObjectLoaded.Combine(cb); }
    void RemoveSceneObjectCallBack(const Act<Host::GameObject*>& cb) { OnSceneObjectLoaded.Remove(cb); }

    Host::Ref<Host::GameObject> go;  // the scene owns it; null once it is destroyed
    Pawn* parent = nullptr;
    Util::FName boneName;
    RenderComponent* renderComp = nullptr;  // owned by this actor
    int asyncLoadIndex = 0;
    Util::MulticastDelegate<void(Host::GameObject*)> OnSceneObjectLoaded;

protected:
    void PlaceAndAttach();
};

}  // namespace Engine
