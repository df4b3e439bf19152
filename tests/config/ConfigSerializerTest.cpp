/*
 * Writes a one-entry table to a temporary file, compares the exact bytes with the protobuf wire
 * format and reads them back, with null and damaged input tried along the way.
 */
#include "config/ConfigSerializer.h"

#include "config/ConfigGlobal.pb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(ConfigSerializerTest, WritesAndReadsTableFiles) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto file =
        std::filesystem::temp_directory_path() / ("quor-serializer-" + std::to_string(::getpid()) + ".bin");
    const Config::ConfigGlobal* none = nullptr;
    // A null table counts as success but must not create a file.
    EXPECT_TRUE(Engine::ConfigSerializer::Serialize(none, file.string()));
    EXPECT_FALSE(std::filesystem::exists(file));

    Config::ConfigGlobal table;
    auto* entry = table.add_data();
    entry->set_key(2);
    entry->mutable_value()->set_id(2);
    entry->mutable_value()->set_value("5");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // Serialize has to replace it; leftovers would show after the 11 new bytes.
    std::ofstream(file) << "older and longer content";
    ASSERT_TRUE(Engine::ConfigSerializer::Serialize(&table, file.string()));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), std::string("\x0A\x09\x08\x02\x12\x05\x08\x02\x12\x01\x35", 11));

    const std::string written = bytes.str();
    const auto back = Engine::ConfigSerializer::Deserialize<Config::ConfigGlobal>(&written);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->data(0).value().value(), "5");
    EXPECT_EQ(Engine::ConfigSerializer::Deserialize<Config::ConfigGlobal>(nullptr), nullptr);
    // The length byte promises nine bytes and none follow, so parsing must fail and give null.
    const std::string damaged = "\x0A\x09";
    EXPECT_EQ(Engine::ConfigSerializer::Deserialize<Config::ConfigGlobal>(&damaged), nullptr);
    std::filesystem::remove(file);
}

}  // namespace
