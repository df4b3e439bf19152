// Bundle files read on worker threads while the main thread polls: every request completes once,
// with its own bundle, and the file counter sees every open.
#include "host/AssetBundle.h"

#include "host/Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Sixty-four requests, four rounds over 16 files, are in flight at once, so the same file may be
// read by several workers at a time. Request r belongs to file r % 16, which lets the loop check
// that each result came from its own file.
TEST(AssetBundleConcurrencyTest, ManyWorkerLoadsCompleteWhileTheMainThreadPolls) {
    const auto dir = std::filesystem::path(Host::Application::persistentDataPath()) / "bundle-concurrency";
    std::filesystem::create_directories(dir);
    constexpr int kFiles = 16;
    for (int i = 0; i < kFiles; ++i) {
        Host::BundleWriter w;
        // The payload's length identifies its file: file 5 holds 1005 bytes. The temporary stream
        // below is destroyed at the end of its statement, so each file is closed before loading
        // starts.
        w.Add("n", Host::AssetType::Text, std::string(1000 + i, static_cast<char>('a' + i)));
        std::ofstream(dir / (std::to_string(i) + ".bin"), std::ios::binary) << w.Finish();
    }
    // The counter is static and may already be raised by earlier tests, so only the difference is
    // checked.
    const auto opened = Host::AssetBundle::filesOpened();
    std::vector<std::shared_ptr<Host::AssetBundleCreateRequest>> requests;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < kFiles; ++i)
            requests.push_back(Host::AssetBundle::LoadFromFileAsync((dir / (std::to_string(i) + ".bin")).string()));
    // A request that never finishes ends the loop here and fails the count below instead of
    // hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t done = 0;
    std::vector<bool> seen(requests.size(), false);
    while (done < requests.size() && std::chrono::steady_clock::now() < deadline) {
        for (std::size_t r = 0; r < requests.size(); ++r) {
            // Finished requests are skipped because their bundle has already been taken, and a
            // second take gives null.
            if (seen[r] || !requests[r]->isDone()) continue;
            seen[r] = true;
            ++done;
            auto bundle = requests[r]->TakeAssetBundle();
            ASSERT_TRUE(bundle);
            const int i = static_cast<int>(r % kFiles);
            EXPECT_EQ(bundle->LoadAsset<Host::TextAsset>("n")->bytes().size(), static_cast<std::size_t>(1000 + i));
            EXPECT_FALSE(requests[r]->TakeAssetBundle());  // taken once
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(done, requests.size());
    // Repeated loads of one file count separately: 64 opens for 16 files.
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + requests.size());
    std::filesystem::remove_all(dir);
}

}  // namespace
