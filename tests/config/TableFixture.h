/*
 * Lets a test write protobuf tables as files and read them through the real lookups. SetUp creates
 * the folder, points the application at it and empties the registry, after which a test fills
 * messages with AddRow and stores them with WritePackaged. TearDown empties the registry again
 * before it deletes the packaged and the installed folder.
 */
#pragma once
// A packaged data folder of its own per test, with table files written by the test, and an empty
// table registry before and after.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "config/ConfigDataGroup.h"
#include "host/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace Testing {

// Stores the id twice, as the entry's key and in the row itself, so that both agree. The returned
// row belongs to the table message.
template <class TTable>
auto* AddRow(TTable& table, int key) {
    auto* entry = table.add_data();
    entry->set_key(key);
    entry->mutable_value()->set_id(key);
    return entry->mutable_value();
}

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart, and the counter the
        // tests within one process.
        static std::atomic<int> counter{0};
        packaged_ = std::filesystem::temp_directory_path() /
                    ("quor-tables-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(packaged_ / "Configs");
        Host::Application::SetStreamingAssetsPath(packaged_.string());
        sdk_.Init();
        Engine::ConfigDataGroupBase::DisposeAll();
    }
    void TearDown() override {
        Engine::ConfigDataGroupBase::DisposeAll();
        // With an error_code, a failed delete does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(packaged_, ec);
        std::filesystem::remove_all(InstalledFolder(), ec);
    }

    static std::filesystem::path InstalledFolder() {
        return std::filesystem::path(Util::TSingleton<Engine::VersionManager>::Instance()->persistentDataVersionPath());
    }

    void WriteBytes(const std::filesystem::path& root, std::string_view table, const std::string& bytes) {
        std::filesystem::create_directories(root / "Configs");
        // Binary mode keeps the serialized bytes unchanged, and trunc lets a second write replace
        // the first.
        std::ofstream out(root / "Configs" / (std::string(table) + ".bin"), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void WritePackaged(std::string_view table, const std::string& bytes) { WriteBytes(packaged_, table, bytes); }
    template <class TTable>
    void WritePackaged(const TTable& message) {
        // The message type names the file: ConfigGlobal goes to Configs/ConfigGlobal.bin.
        WritePackaged(TTable::descriptor()->name(), message.SerializeAsString());
    }
    void RemovePackaged(std::string_view table) {
        std::filesystem::remove(packaged_ / "Configs" / (std::string(table) + ".bin"));
    }

    std::filesystem::path packaged_;
    Engine::SDKManager sdk_;
};

}  // namespace Testing
