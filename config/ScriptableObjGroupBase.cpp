#include "config/ScriptableObjGroupBase.h"

#include "util/MainThread.h"

#include <vector>

namespace Engine {

ScriptableObjGroupBase::Registry& ScriptableObjGroupBase::MutableRegistry() {
    QUOR_ASSERT_MAIN_THREAD("ScriptableObjGroup");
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
