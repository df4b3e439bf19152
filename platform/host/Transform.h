#pragma once
// A scene object's place: local position, rotation and scale under an optional parent.
#include "host/Component.h"
#include "host/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace Host {

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }

    // World space, through every parent.
    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Transform* parent() const { return parent_; }
    // With `worldPositionStays` the world placement is kept; otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    const std::string& name() const;
    // The descendant at a slash path of child names ("MapGrid/CampA/Points"); null when absent.
    Transform* Find(std::string_view path) const;

    // Rotation helpers in the engine's conventions (degrees; Euler angles applied z, then x, then y).
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    static Quaternion Inverse(const Quaternion& q);
    static Vector3 Rotate(const Quaternion& q, const Vector3& v);
    static Quaternion Euler(float x, float y, float z);
    // Each angle in [0, 360).
    static Vector3 EulerAngles(const Quaternion& q);

private:
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1.0f, 1.0f, 1.0f};
    Transform* parent_ = nullptr;       // not owned; a parent clears this in its children when it goes
    std::vector<Transform*> children_;  // not owned; each child's object is owned by the scene
};

}  // namespace Host
