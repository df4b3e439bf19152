#pragma once
// A pawn: bone sockets for attached actors, and following the controller that possesses it.
#include "engine/world/PawnBase.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class Controller;

struct BoneSocket {
    Host::Ref<Host::Transform> tran;  // a child of the pawn's scene object, or none
    std::vector<GameActor*> bindActors;
};

class Pawn : public PawnBase {
public:
    void BeginPlay() override;
    void Tick(float deltaSeconds) override;
    ComponentClass RenderCompType() override;
    void SetSceneObject(Host::GameObject* sceneObject) override;
    ComponentClass AnimCompType() override;
    virtual void PossessByCtrl(Controller* ctrl) { controller = ctrl; }
    virtual void UnPossessByCtrl() { controller = nullptr; }
    virtual void TakeDead(float timeLeft);
    virtual void TakeAlive();
    virtual void TakeHitFly(float /*time*/) {}
    virtual void TakeHitFlyEnd() {}
    virtual void TakeJump(float /*time*/, float /*gravityValue*/) {}
    virtual void TakeJumpEnd() {}

    Controller* GetController() const { return controller; }
    void AttachToDummy(Util::FName dummy, GameActor* actor);
    void UnAttachToDummy(Util::FName dummy, GameActor* actor);
    void DummyTransform(const std::string& dummy, Host::Vector3& outPosition, Host::Quaternion& outRotation);
    void SetVelocity(const Host::Vector3& vel);
    void SetRotationByTick(float deltaSeconds, const Host::Quaternion& targetRot);
    void AnimatorTrigger(const std::string& anim, bool bAffectAttachment);
    void RenderHitSequence() {}
    float RotSpeed() const { return rotSpeed; }
    void SetRotSpeed(float v) { rotSpeed = v; }

    Controller* controller = nullptr;
    std::unordered_map<std::int32_t, BoneSocket> boneSockets;
    bool hasBoneSockets = false;  // the map exists (made by SetSceneObject or the first attachment)
    Host::Vector3 velocity;
    bool IsDead = false;
    float rotSpeed = 10.0f;  // degrees per second
};

// The pawn of a player: ticked every frame.
class PlayerPawn : public Pawn {
public:
    PlayerPawn() { SetTick(TickType::Tick_EveryFrame); }
};

}  // namespace Engine
