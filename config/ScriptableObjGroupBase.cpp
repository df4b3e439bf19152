#include "config/ScriptableObjGroupBase.h"

#include <vector>

namespace Engine {

ScriptableObjGroupBase::Registry& ScriptableObjGroupBase::MutableRegistry() {
    static auto* registry = new Registry();
    return *registry;
}

void ScriptableObjGroupBase::DisposeAll() {
    // Taken out first: a cache's Dispose may not re-enter a registry being walked.
    Registry caches;
    caches.swap(MutableRegistry());
    for (auto& [type, cache] : caches) cache->Dispose();
}

}  // namespace Engine
