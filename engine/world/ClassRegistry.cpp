/*
 * Maps class names to constructor functions, so an actor can be made from a name known only at run
 * time.
 */
#include "engine/world/ClassRegistry.h"

#include <map>

namespace Engine {
namespace {

// Built on first use, so registrations that run during static initialization find it ready.
std::map<std::string, ClassRegistry::Constructor>& Classes() {
    static std::map<std::string, ClassRegistry::Constructor> classes;
    return classes;
}

}  // namespace

bool ClassRegistry::Register(const std::string& name, Constructor ctor) {
    Classes()[name] = ctor;
    return true;
}

std::unique_ptr<Actor> ClassRegistry::Create(const std::string& name) {
    auto it = Classes().find(name);
    return it == Classes().end() || !it->second ? nullptr : it->second();
}

bool ClassRegistry::Has(const std::string& name) { return Classes().count(name) != 0; }

}  // namespace Engine
