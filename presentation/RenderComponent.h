#pragma once
// The render part of a scene actor. Its drawing comes with the battle presentation.
#include "engine/world/Component.h"

namespace Engine {

class RenderComponent : public Component {
public:
    explicit RenderComponent(Actor* ownerActor) : Component(ownerActor) {}
};

}  // namespace Engine
