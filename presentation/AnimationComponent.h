#pragma once
// The animation part of a pawn: triggers by name.
#include "engine/world/Component.h"

#include <string>

namespace Engine {

class AnimationComponent : public Component {
public:
    explicit AnimationComponent(Actor* ownerActor) : Component(ownerActor) {}
    virtual void SetTrigger(const std::string& /*name*/) {}
};

}  // namespace Engine
