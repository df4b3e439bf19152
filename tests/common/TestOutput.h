#pragma once
// The folder a test leaves files in for a person to look at: <build>/test-output/<suite>.<test>/,
// made on first use and kept after the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Testing {

inline std::filesystem::path OutputFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path folder = std::filesystem::path(QUOR_TEST_OUTPUT_DIR) / name;
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace Testing
