/*
 * Owns the scene's objects and destroys them in two steps: Destroy only marks, and RetireDestroyed
 * later calls OnDestroy and frees. Pointers to a marked object therefore stay valid until the next
 * retire. LoadEmpty and Clear mark and retire in one call.
 */
#include "host/Scene.h"

#include "host/Behaviour.h"
#include "host/GameObject.h"

namespace Host {

Scene& Scene::Current() {
    static Scene* scene = new Scene();  // lives to the end of the process, past static destructors
    return *scene;
}

GameObject* Scene::CreateObject(std::string name) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    return objects_.back().get();
}

void Scene::Destroy(GameObject* object) {
    // The mark also makes a second Destroy of the same object harmless.
    if (!object || object->destroying_) return;
    object->destroying_ = true;
    pendingRetire_ = true;
    for (Transform* child : object->transform()->children()) Destroy(child->gameObject());
}

void Scene::LoadEmpty() {
    for (auto& object : objects_) {
        // Survival is decided by the topmost parent, so a child's own flag has no effect.
        const Transform* root = object->transform();
        while (root->parent()) root = root->parent();
        if (!root->gameObject()->survives_) Destroy(object.get());
    }
    RetireDestroyed();
}

void Scene::RetireDestroyed() {
    if (!pendingRetire_) return;
    // Cleared before the callbacks, so a Destroy made inside OnDestroy sets it again and the last
    // line runs another round.
    pendingRetire_ = false;
    // OnDestroy may destroy further objects; keep going until nothing new is marked.
    std::vector<std::unique_ptr<GameObject>> retired;
    // Marked objects leave the list before any callback runs, so OnDestroy may create objects or
    // walk the scene without disturbing this loop.
    for (auto it = objects_.begin(); it != objects_.end();) {
        if ((*it)->destroying_) {
            retired.push_back(std::move(*it));
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
    // Every OnDestroy of the batch runs before any of its objects is freed, and only behaviours
    // that were awoken get one.
    for (auto& object : retired)
        for (auto& component : object->components_)
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()); behaviour && behaviour->awoken_)
                behaviour->OnDestroy();
    retired.clear();
    if (pendingRetire_) RetireDestroyed();
}

void Scene::Clear() {
    for (auto& object : objects_) object->destroying_ = true;
    pendingRetire_ = true;
    RetireDestroyed();
}

void Scene::ForEachBehaviour(const std::function<void(Behaviour&)>& fn) {
    // One list per nesting depth, kept between walks: a walk every frame allocates nothing.
    if (walkDepth_ == walkLists_.size()) walkLists_.emplace_back();
    std::vector<Ref<Behaviour>>& behaviours = walkLists_[walkDepth_];
    behaviours.clear();
    for (auto& object : objects_)
        for (auto& component : object->components_)
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) behaviours.emplace_back(behaviour);
    // Raised before the callbacks, so a walk started inside `fn` takes the next list; Leave lowers
    // it again even if `fn` throws.
    ++walkDepth_;
    struct Leave {
        std::size_t& depth;
        ~Leave() { --depth; }
    } leave{walkDepth_};
    for (auto& ref : behaviours)
        if (Behaviour* b = ref.Get()) fn(*b);
}

GameObject* Scene::Find(const std::string& name) const {
    for (const auto& object : objects_)
        if (object->name() == name && !object->destroying_) return object.get();
    return nullptr;
}

}  // namespace Host
