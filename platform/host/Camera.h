#pragma once
// An orthographic scene camera: the behaviour a scene's main camera (and the battle camera) is.
// It holds the render camera the device draws it with, so a renderer can attach command buffers
// to it; that view's position and size follow the camera's transform and orthographicSize.
#include "host/Behaviour.h"
#include "host/Math.h"
#include "host/RenderCamera.h"

#include <vector>

namespace Host {

class Camera final : public Behaviour {
public:
    explicit Camera(bool isMain = false) : isMain_(isMain) {}

    // The first active, enabled camera marked main; null when there is none.
    static Camera* main();
    // The render cameras of every active, enabled camera of the current scene, brought up to date.
    static void CollectRenderCameras(std::vector<const RenderCamera*>& out);

    float orthographicSize = 5.0f;     // half the view's height in world units
    float aspect = 1080.0f / 1920.0f;  // width / height

    // The view the device draws: position and orthographic size copied from this camera; the
    // viewport, depth, culling, clearing and command buffers are the render camera's own.
    // Valid for the life of this camera.
    RenderCamera& renderCamera();

    // (0, 0) is the bottom left of the view, (1, 1) the top right; z is the distance along the view.
    Vector3 WorldToViewportPoint(const Vector3& world) const;

private:
    bool isMain_;
    RenderCamera renderCamera_;
};

}  // namespace Host
