#pragma once
// An object with an enable flag, a disposed flag and a set of components, at most one per exact
// component type. A disposed object's operations do nothing and it is never enabled again.
#include "engine/battleworld/ComponentCollection.h"
#include "engine/battleworld/IClear.h"

namespace Engine {

class GObject : public IClear {
public:
    GObject();
    virtual ~GObject();
    GObject(const GObject&) = delete;
    GObject& operator=(const GObject&) = delete;

    // Finishes construction: OnInitial (components and histories added), then enabled. C++ does
    // not reach a subclass's hooks from the base constructor, so whoever makes the object calls
    // this right after constructing it (entity collections do); later calls do nothing.
    void Initial();

    bool Enable() const { return enable; }
    void SetEnable(bool value);
    bool IsDispose() const { return isDispose; }

    virtual void Start();
    void Clear() override;
    virtual void Tick();
    virtual void Update(float delta);
    virtual void Dispose();

    template <class T>
    T* AddComponent() {
        return isDispose ? nullptr : ctrls.AddCtr<T>();
    }
    template <class T>
    T* GetComponent() const {
        return ctrls.GetCtrl<T>();
    }
    template <class T>
    void RemoveComponent() {
        ctrls.RemoveCtrl<T>();
    }
    const ComponentCollection<GObject>& Components() const { return ctrls; }

protected:
    virtual void OnInitial() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}

private:
    bool isDispose = false;
    bool enable = false;
    bool initialised = false;
    ComponentCollection<GObject> ctrls;
};

}  // namespace Engine
