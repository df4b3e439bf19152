/*
 * Computes world placement on demand from local values: position() and rotation() recurse through
 * parent_ and nothing is cached, so a change to a parent shows in its descendants at once. The
 * world setters run the same steps backwards and store only local values. SetParent keeps parent_
 * and the parent's children_ in step, and the destructor relies on that pairing to unlink both
 * ways.
 */
#include "host/Transform.h"

#include "host/GameObject.h"

#include <algorithm>
#include <cmath>

namespace Host {
namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Brings an angle into one turn: -90 gives 270. A tiny negative such as -1e-20 rounds to exactly
// 360 when 360 is added, and the last line turns that into 0.
float Normalize360(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    return static_cast<float>(d >= 360.0 ? 0.0 : d);
}

Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

// Children are not destroyed here: they become roots and keep their local values, so their world
// placement may change.
Transform::~Transform() {
    SetParent(nullptr, false);
    for (Transform* child : children_) child->parent_ = nullptr;
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    const Vector3 scaled = Scale(localPosition_, parent_->localScale_);
    const Vector3 rotated = Rotate(parent_->rotation(), scaled);
    const Vector3 base = parent_->position();
    return {base.x + rotated.x, base.y + rotated.y, base.z + rotated.z};
}

Quaternion Transform::rotation() const {
    return parent_ ? Multiply(parent_->rotation(), localRotation_) : localRotation_;
}

void Transform::SetPosition(const Vector3& p) {
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    const Vector3 base = parent_->position();
    const Vector3 offset = Rotate(Inverse(parent_->rotation()), {p.x - base.x, p.y - base.y, p.z - base.z});
    const Vector3 s = parent_->localScale_;
    // Undoes the parent's scale. On an axis scaled to 0 every local value lands on the same spot,
    // so 0 is stored instead of dividing by zero.
    localPosition_ = {s.x != 0 ? offset.x / s.x : 0, s.y != 0 ? offset.y / s.y : 0, s.z != 0 ? offset.z / s.z : 0};
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = parent_ ? Multiply(Inverse(parent_->rotation()), q) : q;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before the links change, since both walk parent_; afterwards they would give the
    // placement under the new parent. The local scale is not adjusted.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) SetPositionAndRotation(worldPos, worldRot);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

const std::string& Transform::name() const {
    static const std::string empty;
    return gameObject() ? gameObject()->name() : empty;
}

// Hamilton product: the result turns by b first, then by a, so operand order matters.
Quaternion Transform::Multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Dividing by the squared length makes this hold for quaternions that are not unit length; a zero
// one gives identity.
Quaternion Transform::Inverse(const Quaternion& q) {
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n <= 0.0f) return Quaternion::identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Vector3 Transform::Rotate(const Quaternion& q, const Vector3& v) {
    const Quaternion p = Multiply(Multiply(q, {v.x, v.y, v.z, 0.0f}), Inverse(q));
    return {p.x, p.y, p.z};
}

Quaternion Transform::Euler(float x, float y, float z) {
    const Quaternion qx = Quaternion::AngleAxis(x, Vector3::right());
    const Quaternion qy = Quaternion::AngleAxis(y, Vector3::up());
    const Quaternion qz = Quaternion::AngleAxis(z, Vector3::forward());
    return Multiply(Multiply(qy, qx), qz);
}

Vector3 Transform::EulerAngles(const Quaternion& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    const double sinX = std::clamp(2.0 * (w * x - y * z), -1.0, 1.0);
    const double ax = std::asin(sinX);
    double ay, az;
    if (std::abs(sinX) > 0.9999995) {
        // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
        ay = std::atan2(-2.0 * (x * z - w * y), 1.0 - 2.0 * (y * y + z * z));
        az = 0.0;
    } else {
        ay = std::atan2(2.0 * (w * y + x * z), 1.0 - 2.0 * (x * x + y * y));
        az = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (x * x + z * z));
    }
    return {Normalize360(ax * kDegrees), Normalize360(ay * kDegrees), Normalize360(az * kDegrees)};
}

// Walks one name per pass and enters the first child that matches, without going back: with two
// children named A, "A/B" is looked up only in the first. An empty path gives this transform, and
// a slash after the last name is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (const Transform* child : node->children_)
            if (child->name() == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return const_cast<Transform*>(node);
}

}  // namespace Host
