#pragma once
// Bundles written as real files into a packaged data folder of the test's own, a model folder
// manifest, and a resource manager on a stepped frame loop.
#include "app/AssetBundleInfo.h"
#include "app/ResourceManager.h"
#include "app/VersionManager.h"
#include "common/EngineFrame.h"
#include "host/Application.h"
#include "host/BundleFormat.h"
#include "host/Scene.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

class AssetBundleFixture : public EngineFrame {
protected:
    AssetBundleFixture() {
        previousPackaged_ = Host::Application::streamingAssetsPath();
        packaged = dataDir / "packaged";
        std::filesystem::create_directories(packaged);
        Host::Application::SetStreamingAssetsPath(packaged.string());
        DropVersionManager();
        installed = Engine::VersionManager::Instance()->persistentDataVersionPath();
        std::filesystem::remove_all(installed);
        Engine::AssetBundleCache::Reset();
    }
    ~AssetBundleFixture() override {
        if (resources) resources->Dispose();  // the shader manager lets go of its bundle too
        resources.reset();
        Engine::AssetBundleCache::Reset();
        Host::Scene::Current().Clear();
        std::error_code ec;
        std::filesystem::remove_all(installed, ec);
        Host::Application::SetStreamingAssetsPath(previousPackaged_);
        DropVersionManager();
    }
    // The version manager keeps the persistent folder of its creation; each test gets its own.
    static void DropVersionManager() {
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
    }

    // A bundle of text assets (name = content) under android/{folder}/{bundle}.
    void Bundle(const std::string& bundle, std::vector<std::string> assets, const std::string& folder = "model") {
        Host::BundleWriter w;
        for (const std::string& a : assets) w.Add(a, Host::AssetType::Text, "text of " + a);
        WriteFile(packaged / "android" / folder / bundle, w.Finish());
    }
    // The folder's manifest, each bundle with its whole dependency list.
    void Manifest(const std::map<std::string, std::vector<std::string>>& deps, const std::string& folder = "model") {
        std::string json = R"({"bundles":{)";
        bool first = true;
        for (const auto& [b, list] : deps) {
            json += (first ? "\"" : ",\"") + b + "\":[";
            first = false;
            for (std::size_t i = 0; i < list.size(); ++i) json += (i ? ",\"" : "\"") + list[i] + "\"";
            json += "]";
        }
        json += "}}";
        Host::BundleWriter w;
        w.Add("AssetBundleManifest", Host::AssetType::Manifest, json);
        WriteFile(packaged / "android" / folder / folder, w.Finish());
    }
    static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The resource manager with both folders' managers, common loading already over.
    Engine::ResourceManager& Resources(bool endCommonLoading = true) {
        resources = std::make_unique<Engine::ResourceManager>();
        resources->Init();
        resources->InitManifest();
        if (endCommonLoading) resources->OnCommonResLoaded();
        return *resources;
    }

    // One frame as the game instance runs it: queued starts, unloads, then the routines.
    void Frame() {
        if (resources) {
            resources->LoadAssetBundleByTick();
            resources->UnLoadAssetBundleByTick();
        }
        loop->Step();
    }
    // Frames until `done` holds; false after `maxFrames` (worker-thread reads get a little time).
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    static int Refs(const std::string& bundle) {
        auto info = Engine::AssetBundleCache::GetBundleCache(bundle);
        return info ? info->ReferencedCount() : 0;
    }

    std::filesystem::path packaged;
    std::filesystem::path installed;
    std::unique_ptr<Engine::ResourceManager> resources;

private:
    std::string previousPackaged_;
};

}  // namespace Testing
