#pragma once
// A scene object: a name, a layer, an active flag, a transform and typed components.
// The scene owns every scene object; Destroy retires one (and its children) at the end of the frame.
#include "host/Behaviour.h"
#include "host/Math.h"
#include "host/Object.h"
#include "host/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Host {

class Scene;

class GameObject final : public Object {
public:
    // A new active object at the origin, in the current scene.
    static GameObject* Create(std::string name = "GameObject");
    // A copy of `original`'s name (with " (Clone)"), layer, active flag and scale, placed in world space.
    static GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation);
    // Null is ignored; a second call changes nothing.
    static void Destroy(GameObject* object);
    // Marks the root of `object`'s hierarchy to survive scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool survivesSceneLoad() const { return survives_; }
    bool IsDestroying() const { return destroying_; }

    Transform* transform() const { return transform_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    void AwakeBehaviours();

    std::string name_;
    int layer_ = 0;
    bool active_ = true;
    bool survives_ = false;
    bool destroying_ = false;
    Transform* transform_ = nullptr;  // the first component
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace Host
