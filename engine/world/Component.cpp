#include "engine/world/Component.h"

namespace Engine {

Component::Component(Actor* owner_) : owner(owner_) {
    if (owner) owner->AddComponent(this);
}

Component::~Component() {
    // A component freed without Dispose must not stay in its owner's lists.
    if (owner) owner->RemoveComponent(this);
}

void Component::Dispose() {
    if (owner) owner->RemoveComponent(this);
    owner = nullptr;
}

}  // namespace Engine
