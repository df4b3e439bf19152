/*
 * Holds one constant array of table entries, built from the table list by a macro, and finds an
 * entry by a linear scan over it.
 */
#include "config/ConfigTableRegistry.h"

#include "config/ConfigTableList.h"

namespace Engine {

namespace {

#define QUOR_CONFIG_ENTRY(Table)                                                                         \
    ConfigTableEntry{#Table, &ConfigTableOf<Config::Table>::Row::descriptor, &Config::Table::descriptor, \
                     &ConfigTableOf<Config::Table>::GetNewConfig},

const ConfigTableEntry kTables[] = {QUOR_CONFIG_TABLES(QUOR_CONFIG_ENTRY)};

#undef QUOR_CONFIG_ENTRY

}  // namespace

const ConfigTableEntry* ConfigTableRegistry::Find(std::string_view tableFullName) {
    constexpr std::string_view kNamespace = "Config.";
    // "Config.ConfigGlobal" is looked up as "ConfigGlobal", the form that #Table produces; a name
    // without the prefix finds nothing.
    if (!tableFullName.starts_with(kNamespace)) return nullptr;
    const std::string_view name = tableFullName.substr(kNamespace.size());
    for (const auto& entry : kTables)
        if (entry.tableName == name) return &entry;
    return nullptr;
}

std::span<const ConfigTableEntry> ConfigTableRegistry::All() { return kTables; }

}  // namespace Engine
