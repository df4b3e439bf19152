#pragma once
// Writes a configuration table as its packaged file "<folder>/Configs/<Table>.bin", the way the build
// installs the game's tables; for tests and benches that bring tables of their own.
#include <filesystem>
#include <fstream>
#include <string>

namespace Testing {

template <class TTable>
void WriteTableFile(const std::filesystem::path& packaged, const TTable& table) {
    std::filesystem::create_directories(packaged / "Configs");
    std::ofstream out(packaged / "Configs" / (TTable::descriptor()->name() + ".bin"),
                      std::ios::binary | std::ios::trunc);
    const std::string bytes = table.SerializeAsString();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace Testing
