#pragma once
// The camera of a local player: follows its view target.
namespace Engine {

class Actor;

class PlayerCameraManager {
public:
    PlayerCameraManager(Actor* owner, Actor* viewTarget) : owner_(owner), viewTarget_(viewTarget) {}
    Actor* ViewTarget() const { return viewTarget_; }
    Actor* Owner() const { return owner_; }
    void PlayCameraShake(int /*id*/) {}  // there is no camera shake, only fit and zoom
    void Dispose() { viewTarget_ = nullptr; }

private:
    Actor* owner_;
    Actor* viewTarget_;
};

}  // namespace Engine
