#pragma once
// A scene map: a hook for derived maps; the base does nothing.
#include <string>

namespace Engine {

class SceneMap {
public:
    explicit SceneMap(const std::string& /*url*/) {}
    virtual ~SceneMap() = default;
    void Tick(float /*deltaSeconds*/) {}
    virtual void Dispose() {}
};

}  // namespace Engine
