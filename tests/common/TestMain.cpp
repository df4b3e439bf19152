// The test programs' entry: each run gets a fresh persistent data folder of its own.
#include "host/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / ("quor-test-" + std::to_string(::getpid()));
    Host::Application::SetPersistentDataPath(dir.string());
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}
