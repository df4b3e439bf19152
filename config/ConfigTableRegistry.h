#pragma once
// The table types of the program, found by the table type's full name ("Config.ConfigGlobal").
#include "config/ConfigBase.h"
#include "config/ConfigListTable.h"
#include "config/ConfigMapTable.h"

#include <google/protobuf/descriptor.h>

#include <span>
#include <string_view>
#include <type_traits>

namespace Engine {

template <class TTable>
concept MapTableMessage = requires {
    typename TTable::DataEntry;
};

// The table class of a table message: map entries, or a plain list of rows.
template <class TTable>
using ConfigTableOf = std::conditional_t<MapTableMessage<TTable>, ConfigMapTable<TTable>, ConfigListTable<TTable>>;

struct ConfigTableEntry {
    std::string_view tableName;  // "ConfigGlobal": the file is Configs/{tableName}.bin
    const google::protobuf::Descriptor* (*rowDescriptor)();
    const google::protobuf::Descriptor* (*tableDescriptor)();
    ConfigFactory factory;
};

class ConfigTableRegistry {
public:
    // The entry of the table type with this full name (namespace included), or null.
    static const ConfigTableEntry* Find(std::string_view tableFullName);
    // Every table type, in name order.
    static std::span<const ConfigTableEntry> All();
};

}  // namespace Engine
