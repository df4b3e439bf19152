#pragma once
// The registry of engine-asset caches, keyed by asset type, of the same shape as the table
// registry. Nothing requests a cache yet; the restart clean-up still disposes them all.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace Engine {

class ScriptableObjGroupBase {
public:
    using Registry = std::unordered_map<std::type_index, std::unique_ptr<ScriptableObjGroupBase>>;

    virtual ~ScriptableObjGroupBase() = default;
    ScriptableObjGroupBase(const ScriptableObjGroupBase&) = delete;
    ScriptableObjGroupBase& operator=(const ScriptableObjGroupBase&) = delete;

    // The cache registered for TCache's asset type, created and registered on first request.
    template <class TCache>
    static TCache* Instance() {
        auto& registry = MutableRegistry();
        auto it = registry.find(std::type_index(typeid(TCache)));
        if (it == registry.end())
            it = registry.emplace(std::type_index(typeid(TCache)), std::make_unique<TCache>()).first;
        return static_cast<TCache*>(it->second.get());
    }

    // Disposes every cache, then empties the registry.
    static void DisposeAll();
    static const Registry& dicConfigData() { return MutableRegistry(); }

    virtual void UnLoad() = 0;
    virtual void Dispose() = 0;

protected:
    ScriptableObjGroupBase() = default;

private:
    static Registry& MutableRegistry();
};

}  // namespace Engine
