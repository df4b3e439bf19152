#pragma once
// The process-wide registry of table holders, keyed by row type. Main thread only.
#include "config/ConfigBase.h"

#include <google/protobuf/descriptor.h>

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

template <class T>
class ConfigDataGroup;

class ConfigDataGroupBase {
public:
    using Registry = std::unordered_map<std::type_index, std::unique_ptr<ConfigDataGroupBase>>;

    virtual ~ConfigDataGroupBase() = default;
    ConfigDataGroupBase(const ConfigDataGroupBase&) = delete;
    ConfigDataGroupBase& operator=(const ConfigDataGroupBase&) = delete;

    // The holder of row type T: created, registered and loaded on first request; a holder whose
    // load failed loads again at every request. Defined in ConfigDataGroup.h.
    template <class T>
    static ConfigDataGroup<T>* Instance();

    // Disposes every holder and empties the registry, so the next request reads its file anew.
    // Rows and holders handed out before stay valid (they are retired, not freed).
    static void DisposeAll();
    // Frees the tables and holders retired by DisposeAll and by reloads; only where no reader
    // still holds one of their rows (benchmarks, tools).
    static void ReleaseRetired();

    static const Registry& dicConfigData();

    virtual void Load(const google::protobuf::Descriptor* rowType) = 0;
    virtual void UnLoad() = 0;
    virtual void Dispose() = 0;

    // The table has been loaded (or its load reached the factory).
    bool bInit = false;

protected:
    ConfigDataGroupBase() = default;

    // The load of a table file for the row type into `configs` (which keeps its table when the
    // load stops before the factory). Logs each failure once per attempt.
    void LoadTable(const google::protobuf::Descriptor* rowType, std::unique_ptr<ConfigBase>& configs);

    static Registry& MutableRegistry();
};

}  // namespace Engine
