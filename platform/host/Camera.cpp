/*
 * Finds the current scene's active cameras and maps world points into a camera's view. A render
 * camera is refreshed only when renderCamera is called, so CollectRenderCameras goes through that
 * method rather than reading the field.
 */
#include "host/Camera.h"

#include "host/GameObject.h"
#include "host/Scene.h"

namespace Host {

Camera* Camera::main() {
    Camera* found = nullptr;
    Scene::Current().ForEachBehaviour([&found](Behaviour& b) {
        auto* camera = dynamic_cast<Camera*>(&b);
        // The callback cannot end the walk, so the test of found is what keeps the first match.
        if (!found && camera && camera->isMain_ && camera->isActiveAndEnabled()) found = camera;
    });
    return found;
}

void Camera::CollectRenderCameras(std::vector<const RenderCamera*>& out) {
    out.clear();
    Scene::Current().ForEachBehaviour([&out](Behaviour& b) {
        auto* camera = dynamic_cast<Camera*>(&b);
        if (camera && camera->isActiveAndEnabled()) out.push_back(&camera->renderCamera());
    });
}

RenderCamera& Camera::renderCamera() {
    renderCamera_.position = transform()->position();
    renderCamera_.orthographicSize = orthographicSize;
    return renderCamera_;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform* t = transform();
    const Vector3 origin = t->position();
    const Vector3 local = Transform::Rotate(Transform::Inverse(t->rotation()),
                                            {world.x - origin.x, world.y - origin.y, world.z - origin.z});
    const float halfHeight = orthographicSize;
    const float halfWidth = orthographicSize * aspect;
    // With size 5 and aspect 0.5 the half width is 2.5, so local x of -2.5 gives 0 and 2.5 gives
    // 1. A view without extent gives the centre instead of dividing by zero.
    return {halfWidth > 0 ? 0.5f + local.x / (2 * halfWidth) : 0.5f,
            halfHeight > 0 ? 0.5f + local.y / (2 * halfHeight) : 0.5f, local.z};
}

}  // namespace Host
