#pragma once
// An orthographic camera: what a scene's main camera answers before any drawing exists.
#include "host/Behaviour.h"
#include "host/Math.h"

namespace Host {

class Camera final : public Behaviour {
public:
    explicit Camera(bool isMain = false) : isMain_(isMain) {}

    // The first active, enabled camera marked main; null when there is none.
    static Camera* main();

    float orthographicSize = 5.0f;     // half the view's height in world units
    float aspect = 1080.0f / 1920.0f;  // width / height

    // (0, 0) is the bottom left of the view, (1, 1) the top right; z is the distance along the view.
    Vector3 WorldToViewportPoint(const Vector3& world) const;

private:
    bool isMain_;
};

}  // namespace Host
