/*
 * Hands out property ids from one mutex-guarded table and turns an id back into its name by
 * searching that table.
 */
#include "host/Shader.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace Host {
namespace {

struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
};

// Function-local so that constants initialised before main can already ask for ids.
PropertyTable& Table() {
    static PropertyTable table;
    return table;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyTable& table = Table();
    std::lock_guard lock(table.mutex);
    // The size is taken before the insert, so the first name gets 1 and the second 2; a known name
    // keeps its id.
    const auto [it, added] = table.ids.try_emplace(std::string(name), static_cast<int>(table.ids.size()) + 1);
    return it->second;
}

std::string Shader::PropertyName(int id) {
    PropertyTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [name, value] : table.ids)
        if (value == id) return name;
    return {};
}

}  // namespace Host
