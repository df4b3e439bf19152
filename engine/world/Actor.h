#pragma once
// The render-side object model: an actor has a name, a transform, life-cycle hooks and components
// that it updates and enables. Game modes are actors; scene actors add a scene object.
#include "host/Math.h"
#include "util/FName.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Actor;
class Component;
class PlayerController;

enum class TickType : std::uint8_t { Tick_None = 0, Tick_EveryFrame = 1, Tick_Interval = 2 };

// Only TickType is ever written; nothing reads the record.
struct TickFunction {
    TickType TickType_ = TickType::Tick_None;
    Actor* Prev = nullptr;
    Actor* Next = nullptr;
};

struct ViewInfo {
    Host::Vector3 location;
    Host::Quaternion rotation;
};

class IUpdate {
public:
    virtual ~IUpdate() = default;
    virtual void Update(float deltaSeconds) = 0;
};
class ILateUpdate {
public:
    virtual ~ILateUpdate() = default;
    virtual void LateUpdate(float deltaSeconds) = 0;
};
class IEnable {
public:
    virtual ~IEnable() = default;
    virtual void SetEnable(bool enable) = 0;
};

// How an actor names the class of a component it creates for itself: a constructor taking the owner.
using ComponentClass = std::unique_ptr<Component> (*)(Actor& owner);
template <class T>
std::unique_ptr<Component> MakeComponent(Actor& owner) {
    return std::make_unique<T>(&owner);
}

class Actor {
public:
    Actor();
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    std::string Name() const { return name.ToString(); }
    void SetName(const std::string& text) { name = Util::FName(text); }
    bool Recycled() const { return recycled; }
    bool Enabled() const { return bEnable; }

    void PostActorCreated(const Host::Vector3& pos, const Host::Quaternion& quat, const std::vector<std::any>& args);
    void SetTick(TickType type) { TickFunction_.TickType_ = type; }
    // Null is ignored. Components register themselves here from their constructor.
    void AddComponent(Component* component);
    void RemoveComponent(Component* component);

    virtual void Initialize() {}
    virtual void Setup(const std::vector<std::any>& /*args*/) {}
    virtual void BeginPlay();
    virtual void Destroyed();
    virtual void Dispose();
    virtual void CalcCamera(float deltaSeconds, ViewInfo& outView);
    virtual void GetActorEyesViewPoint(Host::Vector3& pos, Host::Quaternion& rot);
    virtual void SetTransform(const Host::Vector3& pos, const Host::Quaternion& rot);
    virtual void SetLocation(const Host::Vector3& pos);
    virtual void SetRotation(const Host::Quaternion& rot);
    virtual void SetPositionAndRotation(const Host::Vector3& pos, const Host::Quaternion& rot);
    virtual void SetScale(const Host::Vector3& s);
    virtual void Tick(float deltaSeconds);
    virtual void TickSlow(float /*deltaSeconds*/) {}
    virtual void LateTick(float deltaSeconds);
    virtual void SetEnable(bool enable);
    virtual void TakeDamage(int /*damage*/, std::uint32_t /*skillID*/, PlayerController* /*damageCauser*/) {}
    virtual void TakeDamageEffect(std::uint32_t /*skillID*/, PlayerController* /*damageCauser*/) {}
    virtual bool ShouldDestroyWhenPaused() { return true; }
    virtual void ResetWhenPaused() {}

    Util::FName name;
    Host::Vector3 position;
    Host::Quaternion rotation;
    Host::Vector3 scale{1.0f, 1.0f, 1.0f};
    bool recycled = false;
    bool bInitialized = false;
    bool bBeginPlay = false;
    bool bEnable = false;
    // Created on the first component that needs each; the components are not owned here.
    std::unique_ptr<std::vector<Component*>> components;
    std::unique_ptr<std::vector<IUpdate*>> updComponents;
    std::unique_ptr<std::vector<ILateUpdate*>> lateUpdComponents;
    std::unique_ptr<std::vector<IEnable*>> enableComponents;
    TickFunction TickFunction_;

protected:
    // Components this actor made from its own component classes; freed with it.
    Component* Adopt(std::unique_ptr<Component> component);

private:
    // A component registers from its base constructor, before its own interfaces exist; it is
    // sorted into the interface lists at the next use of those lists.
    void SortPending();

    std::vector<std::unique_ptr<Component>> created_;
    std::vector<Component*> pending_;
    struct Sorted {
        Component* component;
        IUpdate* update;
        ILateUpdate* lateUpdate;
        IEnable* enable;
    };
    std::vector<Sorted> sorted_;  // what each sorted component is in the interface lists as
};

}  // namespace Engine
