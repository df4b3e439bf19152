#pragma once
// The loaded scene: owns every scene object. One per process; the frame loop drives it.
#include "host/Object.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {

class Behaviour;
class GameObject;

class Scene {
public:
    static Scene& Current();

    GameObject* CreateObject(std::string name);
    // Marks the object and its children; they are freed by RetireDestroyed.
    void Destroy(GameObject* object);
    // A scene change: every object not marked to survive is destroyed at once.
    void LoadEmpty();
    // Frees every object marked destroyed, calling OnDestroy on their behaviours first.
    void RetireDestroyed();
    // Frees everything (the end of the program or of a test).
    void Clear();

    // Runs `fn` on every behaviour of the objects alive when the walk starts (later ones wait).
    void ForEachBehaviour(const std::function<void(Behaviour&)>& fn);
    std::size_t ObjectCount() const { return objects_.size(); }
    GameObject* Find(const std::string& name) const;

private:
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool pendingRetire_ = false;
    std::deque<std::vector<Ref<Behaviour>>> walkLists_;  // deque: a nested walk keeps the outer list in place
    std::size_t walkDepth_ = 0;
};

}  // namespace Host
