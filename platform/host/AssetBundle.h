#pragma once
// A loaded bundle: its validated container and the assets decoded from it so far. Loads from
// memory, from a file now, or from a file on a worker thread whose completion the main thread polls.
// Asset loads happen on the main thread. A malformed bundle or asset logs one error and gives null.
#include "host/Asset.h"
#include "host/BundleFormat.h"

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle {
public:
    // Null, with the error "AssetBundle: {name}: {reason}", when the bytes are no valid bundle.
    static std::unique_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name = "memory");
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path);
    // Bundle files opened since the start of the process, by any of the loads above.
    static std::uint64_t filesOpened() { return filesOpened_.load(); }

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& name() const { return name_; }
    bool Contains(std::string_view assetName) const { return file_.Find(assetName) != nullptr; }
    std::vector<std::string> GetAllAssetNames() const;
    const BundleFile& file() const { return file_; }

    // The asset of that name, decoded on first use and kept; null (logged) when it is missing or bad.
    std::shared_ptr<Asset> LoadAsset(std::string_view assetName);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view assetName) {
        return std::dynamic_pointer_cast<T>(LoadAsset(assetName));
    }
    // Every asset of a type, in index order (the bad ones left out).
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(AssetType type);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view assetName);

    // Forgets the decoded assets; what callers hold stays usable. The bundle can still load assets.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return unloaded_; }

private:
    AssetBundle(std::string name, BundleFile file) : name_(std::move(name)), file_(std::move(file)) {}
    std::shared_ptr<Asset> Decode(const BundleEntry& entry);

    static std::atomic<std::uint64_t> filesOpened_;
    std::string name_;
    BundleFile file_;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded_;
    int decoding_ = 0;  // depth of nested decodes (a sprite set loads its texture)
    bool unloaded_ = false;
};

// A bundle file loading on a worker thread. Poll isDone on the main thread; then take the bundle.
class AssetBundleCreateRequest {
public:
    explicit AssetBundleCreateRequest(std::string path);
    bool isDone();
    // The bundle once done (null after a failure); the first call takes it.
    std::unique_ptr<AssetBundle> TakeAssetBundle();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::future<std::unique_ptr<AssetBundle>> future_;
    std::unique_ptr<AssetBundle> result_;
    bool done_ = false;
};

// An asset load out of a bundle; done when polled in a later frame.
class AssetBundleRequest {
public:
    explicit AssetBundleRequest(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}
    bool isDone() const { return true; }
    const std::shared_ptr<Asset>& asset() const { return asset_; }

private:
    std::shared_ptr<Asset> asset_;
};

}  // namespace Host
