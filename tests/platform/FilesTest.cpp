/*
 * Checks which relative paths count as staying inside their folder, and that reading a file gives
 * either its full content or an error code. The reading test works in its own folder under the
 * persistent data path, which it removes before and after, so leftovers of a broken run do no
 * harm.
 */
#include "host/Files.h"

#include "host/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FilesTest, RelativePathsThatLeaveTheirFolderAreRefused) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Only a whole ".." component is refused, so "a..b/c" passes. "a/../b" is refused although it
    // would end up inside the folder.
    const Case cases[] = {
        {"Configs/ConfigHero.bin", true},
        {"android/model/a.b/c.d.bin", true},
        {"a..b/c", true},
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"a/../b", false},
        {"a/..", false},
        {"a\\b", false},
        {"..\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Host::IsSafeRelativePath(c.path), c.safe) << c.path;
}

TEST(FilesTest, ReadAllBytesGivesTheWholeFileOrTheReason) {
    const auto dir = std::filesystem::path(Host::Application::persistentDataPath()) / "files-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string content(100000, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 byte values, zeros and line
    // endings included, so a read that stops early or translates text would show.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::ofstream(dir / "data.bin", std::ios::binary) << content;
    std::ofstream(dir / "empty.bin", std::ios::binary).flush();

    EXPECT_EQ(Host::ReadAllBytes(dir / "data.bin"), content);
    // An empty file is a success with an empty string, distinct from the missing result of a
    // failed read.
    EXPECT_EQ(Host::ReadAllBytes(dir / "empty.bin"), std::string());

    std::error_code ec;
    EXPECT_FALSE(Host::ReadAllBytes(dir / "missing.bin", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(Host::ReadAllBytes(dir, &ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
    std::filesystem::remove_all(dir);
}

}  // namespace
