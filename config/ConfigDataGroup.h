#pragma once
// The holder of one table, by row type T (a Config::...Unit message). The usual read is
//   Engine::ConfigDataGroup<Config::ConfigHeroUnit>::Instance()->Get(heroId)
// Rows are read-only and stay valid for the rest of the process, also across DisposeAll.
#include "config/ConfigBase.h"
#include "config/ConfigDataGroupBase.h"

#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

template <class T>
class ConfigDataGroup final : public ConfigDataGroupBase {
public:
    ConfigDataGroup() = default;

    static ConfigDataGroup* Instance() { return ConfigDataGroupBase::Instance<T>(); }

    // The loaded table, or null.
    const ConfigBase* Configs() const { return configs.get(); }
    // The row of this id; null when the table is not loaded or has no such row.
    const T* Get(int id) const {
        if (!configs) return nullptr;
        return static_cast<const T*>(configs->Get(id));
    }
    // The ids in file order; null when the table is not loaded.
    const std::vector<int>* Keys() const { return configs ? configs->Keys() : nullptr; }
    int Count() const { return configs ? configs->Count() : 0; }

    void Load(const google::protobuf::Descriptor* rowType) override { LoadTable(rowType, configs); }
    // Keeps the table until a later load that reaches the factory replaces it.
    void UnLoad() override { bInit = false; }
    void Dispose() override { UnLoad(); }

    // No table has files per language.
    static bool IsNeedLanguageConfig(std::string_view) { return false; }

private:
    std::unique_ptr<ConfigBase> configs;
};

template <class T>
ConfigDataGroup<T>* ConfigDataGroupBase::Instance() {
    auto& registry = MutableRegistry();
    auto it = registry.find(std::type_index(typeid(T)));
    ConfigDataGroup<T>* holder;
    if (it == registry.end()) {
        auto created = std::make_unique<ConfigDataGroup<T>>();
        holder = created.get();
        registry.emplace(std::type_index(typeid(T)), std::move(created));  // registered before loading
    } else {
        holder = static_cast<ConfigDataGroup<T>*>(it->second.get());
    }
    if (!holder->bInit) holder->Load(T::descriptor());
    return holder;
}

}  // namespace Engine
