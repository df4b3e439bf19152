#pragma once
// A scene actor with an animation component.
#include "engine/world/GameActor.h"

namespace Engine {

class AnimationComponent;

class PawnBase : public GameActor {
public:
    void Initialize() override;
    virtual ComponentClass AnimCompType();

    AnimationComponent* animComp = nullptr;  // owned by this actor
};

}  // namespace Engine
