#pragma once
// The animator-driven animation of a pawn: its speed, a restart and triggers.
#include "presentation/AnimationComponent.h"

#include <string>
#include <vector>

namespace Engine {

class AnimatorComponent : public AnimationComponent {
public:
    explicit AnimatorComponent(Actor* ownerActor) : AnimationComponent(ownerActor) {}
    void SetTrigger(const std::string& name) override { triggers.push_back(name); }
    void SetVelocity(float speed) { velocity = speed; }
    void SimulateAnimator() { ++restarts; }

    // What the animator was told, until it draws.
    std::vector<std::string> triggers;
    float velocity = 0.0f;
    int restarts = 0;
};

}  // namespace Engine
