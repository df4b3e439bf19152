/*
 * Runs an actor's life cycle and passes ticks and enabling on to its components. AddComponent only
 * queues a component; Tick, LateTick and SetEnable first call SortPending, which files it by the
 * interfaces it implements. The pointers found are kept in sorted_, and RemoveComponent takes the
 * component out of the lists with them.
 */
#include "engine/world/Actor.h"

#include "engine/world/Component.h"

#include <algorithm>

namespace Engine {
namespace {

// A null item or a missing list is ignored, so RemoveComponent can pass the null pointers of
// interfaces a component lacks.
template <class T>
void EraseFrom(std::unique_ptr<std::vector<T*>>& list, T* item) {
    if (!list || !item) return;
    auto it = std::find(list->begin(), list->end(), item);
    if (it != list->end()) list->erase(it);
}

template <class T>
void AppendTo(std::unique_ptr<std::vector<T*>>& list, T* item) {
    if (!list) list = std::make_unique<std::vector<T*>>();
    list->push_back(item);
}

}  // namespace

Actor::Actor() = default;

Actor::~Actor() {
    // Components that outlive their owner must not reach back into it.
    if (components)
        for (Component* c : *components) c->owner = nullptr;
}

// Initialize runs on the first call only, while Setup and BeginPlay run on every call, so an actor
// can be started again with new arguments.
void Actor::PostActorCreated(const Host::Vector3& pos, const Host::Quaternion& quat,
                             const std::vector<std::any>& args) {
    position = pos;
    rotation = quat;
    if (!bInitialized) {
        Initialize();
        bInitialized = true;
    }
    Setup(args);
    BeginPlay();
}

void Actor::AddComponent(Component* component) {
    if (!component) return;
    AppendTo(components, component);
    pending_.push_back(component);
}

void Actor::SortPending() {
    for (Component* component : pending_) {
        // A cast gives null for an interface the component lacks: one that implements only IUpdate
        // enters updComponents alone, and its record holds two nulls.
        Sorted s{component, dynamic_cast<IUpdate*>(component), dynamic_cast<ILateUpdate*>(component),
                 dynamic_cast<IEnable*>(component)};
        if (s.update) AppendTo(updComponents, s.update);
        if (s.lateUpdate) AppendTo(lateUpdComponents, s.lateUpdate);
        if (s.enable) AppendTo(enableComponents, s.enable);
        sorted_.push_back(s);
    }
    pending_.clear();
}

void Actor::RemoveComponent(Component* component) {
    if (!component) return;
    // A component removed before it was sorted must leave the queue too, or SortPending would
    // later cast a dangling pointer.
    std::erase(pending_, component);
    EraseFrom(components, component);
    // A component being destroyed is no longer of its derived type: use what it was sorted as.
    for (auto it = sorted_.begin(); it != sorted_.end(); ++it) {
        if (it->component != component) continue;
        EraseFrom(updComponents, it->update);
        EraseFrom(lateUpdComponents, it->lateUpdate);
        EraseFrom(enableComponents, it->enable);
        sorted_.erase(it);
        break;
    }
}

void Actor::BeginPlay() {
    recycled = false;
    bBeginPlay = true;
}

void Actor::Destroyed() {
    bBeginPlay = false;
    recycled = true;
    SetEnable(false);
}

void Actor::Dispose() {
    // Each component's Dispose removes it from the list, so the list shrinks to empty.
    while (components && !components->empty()) {
        Component* first = components->front();
        first->Dispose();
        // If Dispose left the component at the front, it is removed here, since the loop would
        // otherwise never end. Only its address is compared, as the object may be gone.
        if (components && !components->empty() && components->front() == first) RemoveComponent(first);
    }
    pending_.clear();
    sorted_.clear();
    // Components in created_ are not freed here; they live until the actor is destroyed.
    components.reset();
    updComponents.reset();
    lateUpdComponents.reset();
    enableComponents.reset();
}

void Actor::CalcCamera(float /*deltaSeconds*/, ViewInfo& outView) {
    GetActorEyesViewPoint(outView.location, outView.rotation);
}

void Actor::GetActorEyesViewPoint(Host::Vector3& pos, Host::Quaternion& rot) {
    pos = position;
    rot = rotation;
}

void Actor::SetTransform(const Host::Vector3& pos, const Host::Quaternion& rot) {
    position = pos;
    rotation = rot;
}

void Actor::SetLocation(const Host::Vector3& pos) { position = pos; }

void Actor::SetRotation(const Host::Quaternion& rot) { rotation = rot; }

void Actor::SetPositionAndRotation(const Host::Vector3& pos, const Host::Quaternion& rot) {
    position = pos;
    rotation = rot;
}

void Actor::SetScale(const Host::Vector3& s) { scale = s; }

void Actor::Tick(float deltaSeconds) {
    SortPending();
    if (!updComponents) return;
    // An Update may change the list. Entries appended meanwhile wait for the next Tick, and the
    // size is checked again each round: with 3 entries, if the second call removes the last, the
    // loop stops at index 2.
    const std::size_t count = updComponents->size();
    for (std::size_t i = 0; i < count && updComponents && i < updComponents->size(); ++i)
        (*updComponents)[i]->Update(deltaSeconds);
}

void Actor::LateTick(float deltaSeconds) {
    SortPending();
    if (!lateUpdComponents) return;
    const std::size_t count = lateUpdComponents->size();
    for (std::size_t i = 0; i < count && lateUpdComponents && i < lateUpdComponents->size(); ++i)
        (*lateUpdComponents)[i]->LateUpdate(deltaSeconds);
}

void Actor::SetEnable(bool enable) {
    // Stored before the calls, so components already read the new state from Enabled(). They are
    // told on every call, even when the value is unchanged.
    bEnable = enable;
    SortPending();
    if (!enableComponents) return;
    const std::size_t count = enableComponents->size();
    for (std::size_t i = 0; i < count && enableComponents && i < enableComponents->size(); ++i)
        (*enableComponents)[i]->SetEnable(enable);
}

Component* Actor::Adopt(std::unique_ptr<Component> component) {
    // Growth of the vector moves the owning pointers, not the components, so the returned address
    // stays valid.
    created_.push_back(std::move(component));
    return created_.back().get();
}

}  // namespace Engine
