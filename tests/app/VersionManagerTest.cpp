/*
 * Checks where a resource is looked up: the installed folder first, then the packaged one, then no
 * value at all. The tests write real files into both folders and read them back through the
 * version manager. Packaged files are reached only through an initialised SDKManager, so a test
 * that needs them creates one on its stack.
 */
#include "app/VersionManager.h"

#include "app/SDKManager.h"
#include "host/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class VersionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        packaged_ = fs::temp_directory_path() / ("quor-packaged-" + std::to_string(::getpid()));
        fs::create_directories(packaged_);
        // Has to come before the manager is created, since the manager fixes its folders at that
        // moment.
        Host::Application::SetStreamingAssetsPath(packaged_.string());
        // A manager keeps the folders of its creation: each test gets a fresh one.
        Drop();
        versions_ = Util::TSingleton<Engine::VersionManager>::Instance();
        installed_ = versions_->persistentDataVersionPath();
    }
    void TearDown() override {
        Drop();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(packaged_, ec);
        fs::remove_all(installed_, ec);
    }
    // Asks HasInstance first, because Instance would create a manager just to dispose it.
    static void Drop() {
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
        Engine::VersionManager::ReleaseDisposed();
    }
    // Binary mode and the string's own length keep NUL bytes and line ends exactly as given.
    static void Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path packaged_;
    fs::path installed_;
    Engine::VersionManager* versions_ = nullptr;
};

TEST_F(VersionManagerTest, InstalledCopyFirstThenPackagedThenNothing) {
    EXPECT_EQ(installed_, fs::path(Host::Application::persistentDataPath()) / "Version");
    Engine::SDKManager sdk;
    EXPECT_FALSE(sdk.LoadBytes("Configs/A.bin").has_value());  // no packaged-file service before Init
    sdk.Init();
    ASSERT_EQ(Engine::SDKManager::Instance, &sdk);

    EXPECT_FALSE(versions_->ReadFileAllBytes("Configs/A.bin").has_value());
    // The explicit length of 7 keeps the NUL and the two letters after it; a plain literal would
    // end after four characters.
    Write(packaged_ / "Configs/A.bin", std::string("pack\0ed", 7));
    EXPECT_EQ(versions_->ReadFileAllBytes("Configs/A.bin"), std::string("pack\0ed", 7));
    Write(installed_ / "Configs/A.bin", "installed");
    EXPECT_EQ(versions_->ReadFileAllBytes("Configs/A.bin"), "installed");
    // An empty file yields a present, empty value, which differs from the missing value of an
    // absent file.
    Write(packaged_ / "Configs/Empty.bin", "");
    EXPECT_EQ(versions_->ReadFileAllBytes("Configs/Empty.bin"), "");
    fs::create_directories(installed_ / "Configs/Dir.bin");  // a folder is no file: falls through
    Write(packaged_ / "Configs/Dir.bin", "p");
    EXPECT_EQ(versions_->ReadFileAllBytes("Configs/Dir.bin"), "p");
}

TEST_F(VersionManagerTest, WithoutTheSdkOnlyInstalledFilesAreFound) {
    // This holds after a test that ran Init as well, so an SDKManager must clear Instance when it
    // is destroyed.
    ASSERT_EQ(Engine::SDKManager::Instance, nullptr);
    Write(packaged_ / "Configs/B.bin", "packaged");
    EXPECT_FALSE(versions_->ReadFileAllBytes("Configs/B.bin").has_value());
    Write(installed_ / "Configs/B.bin", "installed");
    EXPECT_EQ(versions_->ReadFileAllBytes("Configs/B.bin"), "installed");
}

TEST_F(VersionManagerTest, PathsLeavingTheResourceRootAreRefused) {
    Engine::SDKManager sdk;
    sdk.Init();
    Write(packaged_ / "secret.txt", "secret");
    Write(installed_ / "x.txt", "x");
    const fs::path outside = packaged_ / "secret.txt";
    // The first path climbs out and back into the packaged folder, so it names a file that exists;
    // an existence check alone would accept it. The others try a climb hidden behind a folder, an
    // absolute path, an empty one, a backslash and a bare parent step.
    for (const std::string& path :
         {std::string("../") + packaged_.filename().string() + "/secret.txt", std::string("Configs/../../secret.txt"),
          outside.string(), std::string(""), std::string("..\\secret.txt"), std::string("..")}) {
        EXPECT_FALSE(versions_->ReadFileAllBytes(path).has_value()) << path;
        EXPECT_FALSE(sdk.LoadBytes(path).has_value()) << path;
    }
    EXPECT_EQ(versions_->ReadFileAllBytes("x.txt"), "x");
    // The marker text shows whether the output was written: success fills in the full path,
    // refusal leaves it alone.
    std::string full = "untouched";
    EXPECT_TRUE(versions_->IsResFileExist("x.txt", full, false));
    EXPECT_EQ(full, (installed_ / "x.txt").string());
    EXPECT_TRUE(versions_->IsResFileExist("not/there.bin", full, true));  // packaged, whether or not it exists
    EXPECT_EQ(full, (packaged_ / "not/there.bin").string());
    full = "untouched";
    // With the last argument false only an installed file counts, so the path accepted just above
    // is now reported missing.
    EXPECT_FALSE(versions_->IsResFileExist("not/there.bin", full, false));
    EXPECT_FALSE(versions_->IsResFileExist("../x.txt", full, true));
    EXPECT_FALSE(versions_->IsResFileExist("/etc/passwd", full, true));
    EXPECT_EQ(full, "untouched");
    // A leading ./ stays inside the root and is accepted, and the file then comes from the
    // packaged folder.
    EXPECT_EQ(versions_->ReadFileAllBytes("./secret.txt"), "secret");
}

}  // namespace
