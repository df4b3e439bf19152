/*
 * Adds an animation component to a scene actor once, of the kind the virtual AnimCompType returns.
 */
#include "engine/world/PawnBase.h"

#include "presentation/AnimationComponent.h"

namespace Engine {

ComponentClass PawnBase::AnimCompType() { return &MakeComponent<AnimationComponent>; }

void PawnBase::Initialize() {
    GameActor::Initialize();
    if (animComp) return;
    animComp = dynamic_cast<AnimationComponent*>(Adopt(AnimCompType()(*this)));
}

}  // namespace Engine
