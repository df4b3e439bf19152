#pragma once
// Constructors of actor classes by class name, for the classes a WorldContext names (game modes).
// Each class registers itself next to its declaration:
//   inline const bool kLoginSceneClass = Engine::ClassRegistry::Register<LoginScene>("LoginScene");
#include "engine/world/Actor.h"

#include <memory>
#include <string>

namespace Engine {

class ClassRegistry {
public:
    using Constructor = std::unique_ptr<Actor> (*)();

    // A second registration of a name replaces the first. Returns true.
    static bool Register(const std::string& name, Constructor ctor);
    template <class T>
    static bool Register(const std::string& name) {
        return Register(
            name, +[]() -> std::unique_ptr<Actor> { return std::make_unique<T>(); });
    }
    // A new instance made with its parameterless constructor; null for an unknown name.
    static std::unique_ptr<Actor> Create(const std::string& name);
    static bool Has(const std::string& name);
};

}  // namespace Engine
