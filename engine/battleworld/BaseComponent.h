#pragma once
// The component base: an owner (context), an enable flag of its own and empty life-cycle hooks.
// Components need a default constructor; their collection creates them.

namespace Engine {

template <class T>
class BaseComponent {
public:
    BaseComponent() = default;
    virtual ~BaseComponent() = default;
    BaseComponent(const BaseComponent&) = delete;
    BaseComponent& operator=(const BaseComponent&) = delete;

    T* Context() const { return context; }
    void SetContext(T* owner) { context = owner; }

    bool Enable() const { return enable; }
    // The hooks fire only when the value changes.
    void SetEnable(bool value) {
        if (enable == value) return;
        enable = value;
        if (value) {
            OnEnable();
        } else {
            OnDisable();
        }
    }

    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Initial() {}
    virtual void Start() {}
    virtual void Tick() {}
    virtual void Dispose() {}

private:
    T* context = nullptr;  // the owner, which outlives its components
    bool enable = false;
};

}  // namespace Engine
