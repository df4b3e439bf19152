// Table files are outside input (packaged or installed by the hot update): any bytes, parsed as
// any of the table types, must give a table or a damaged-file answer, never a crash.
#include "config/ConfigTableRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto tables = Engine::ConfigTableRegistry::All();
    const auto& entry = tables[data[0] % tables.size()];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    bool damaged = false;
    const auto table = entry.factory(&bytes, &damaged);
    if (!table) {
        if (!damaged) __builtin_trap();  // bytes were given: a table or damage, nothing else
        return 0;
    }
    // Every listed id answers a row; the table writes back.
    if (const auto* keys = table->Keys()) {
        if (static_cast<int>(keys->size()) != table->Count()) __builtin_trap();
        for (const int id : *keys)
            if (!table->Get(id)) __builtin_trap();
    }
    std::string written;
    table->Message().SerializeToString(&written);
    return 0;
}
