#pragma once
// The cache of engine assets of type T by id, loaded through the resource manager on first use.
// Main thread only.
#include "app/ResourceManager.h"
#include "config/ScriptableObjGroupBase.h"
#include "engine/EngineLogger.h"
#include "host/Object.h"

#include <map>
#include <string>
#include <type_traits>
#include <typeindex>

namespace Engine {

template <class T>
class ScriptableObjGroup : public ScriptableObjGroupBase {
    static_assert(std::is_base_of_v<Host::Object, T>);

public:
    ScriptableObjGroup() = default;

    // The cache of T, created and registered on first request.
    static ScriptableObjGroup* Instance() { return ScriptableObjGroupBase::Instance<ScriptableObjGroup<T>>(); }

    // The cached asset; otherwise the asset named by `id` in decimal, loaded now through
    // ResourceManager::SyncLoadModel, cached and returned when it is a T. Null, and nothing
    // cached, when it cannot be loaded or is no T. An asset freed since it was cached loads anew.
    T* Get(int id) {
        if (auto it = configs_.find(id); it != configs_.end()) {
            if (T* asset = it->second.Get()) return asset;
            configs_.erase(it);
        }
        ResourceManager* resources = ResourceManager::Instance;
        if (!resources) {
            EngineLogger::LogErrorFormat("ScriptableObjGroup: no resource manager to load {0}", id);
            return nullptr;
        }
        T* asset = dynamic_cast<T*>(resources->SyncLoadModel(std::type_index(typeid(T)), std::to_string(id)));
        if (asset) configs_.emplace(id, Host::Ref<T>(asset));
        return asset;
    }

    // One ClearModel (the id in decimal) for every cached id, then the cache is emptied.
    void UnLoad() override {
        if (ResourceManager* resources = ResourceManager::Instance)
            for (const auto& [id, asset] : configs_) resources->ClearModel(std::to_string(id));
        configs_.clear();
    }
    void Dispose() override { UnLoad(); }

private:
    std::map<int, Host::Ref<T>> configs_;  // handles: an asset freed by its loader reads as null
};

}  // namespace Engine
