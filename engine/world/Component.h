#pragma once
// A part of an actor. Its constructor registers it with its owner; Dispose unregisters it.
#include "engine/world/Actor.h"

namespace Engine {

class Component {
public:
    explicit Component(Actor* owner);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Actor* Owner() const { return owner; }
    virtual void Dispose();
    void Recycle() {}
    void CopyComponent(Component* /*other*/) {}

    Actor* owner;  // null once disposed
};

}  // namespace Engine
