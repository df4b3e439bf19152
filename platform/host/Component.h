#pragma once
// A part of a scene object. The object owns its components and frees them with itself.
#include "host/Object.h"

namespace Host {

class GameObject;
class Transform;

class Component : public Object {
public:
    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;  // set before the component's Awake; the owner outlives it
};

}  // namespace Host
