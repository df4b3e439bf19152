/*
 * Builds scene objects, holds their components and decides when a behaviour's Awake runs, which is
 * at most once and only while the object and its whole parent chain are active. Attach covers
 * components added to an active object; SetActive covers those that waited on an inactive one,
 * walking down through active children.
 */
#include "host/GameObject.h"

#include "host/Scene.h"

namespace Host {

GameObject* GameObject::Create(std::string name) { return Scene::Current().CreateObject(std::move(name)); }

GameObject* GameObject::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation) {
    GameObject* copy = Create(original.name_ + " (Clone)");
    copy->layer_ = original.layer_;
    // Written directly rather than through SetActive: components are not copied, so there is
    // nothing to wake.
    copy->active_ = original.active_;
    copy->transform_->SetLocalScale(original.transform_->localScale());
    copy->transform_->SetPositionAndRotation(position, rotation);
    return copy;
}

void GameObject::Destroy(GameObject* object) { Scene::Current().Destroy(object); }

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* root = object->transform();
    while (root->parent()) root = root->parent();
    root->gameObject()->survives_ = true;
}

GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform_ = transform.get();
    transform_->owner_ = this;
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform (first) last.
    while (!components_.empty()) components_.pop_back();
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->active_) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (active_ == value) return;
    active_ = value;
    // With a parent still inactive nothing wakes here; switching that parent on later reaches this
    // object through AwakeBehaviours.
    if (activeInHierarchy()) AwakeBehaviours();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    auto* behaviour = dynamic_cast<Behaviour*>(raw);
    if (behaviour && activeInHierarchy() && !behaviour->awoken_) {
        // Marked before the call, so an Awake that reaches this object again, say through
        // SetActive, does not run twice.
        behaviour->awoken_ = true;
        behaviour->Awake();
    }
}

void GameObject::AwakeBehaviours() {
    // Goes by index because an Awake may add components, which can move the vector's storage.
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (auto* behaviour = dynamic_cast<Behaviour*>(components_[i].get()); behaviour && !behaviour->awoken_) {
            behaviour->awoken_ = true;
            behaviour->Awake();
        }
    for (Transform* child : transform_->children())
        if (child->gameObject()->active_) child->gameObject()->AwakeBehaviours();
}

}  // namespace Host
