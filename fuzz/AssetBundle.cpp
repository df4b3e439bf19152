// The bundle container and every asset decoder, over bytes that may come from a hot update.
// Odd first bytes (the container's magic starts with one): the input is a container as it stands.
// Even: the rest is cut into entries at 0xFF bytes (each entry's first byte its type) and packed
// with valid checksums, so that the mutations reach the asset decoders behind the checksums.
#include "host/AssetBundle.h"

#include "host/Debug.h"
#include "host/Scene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty() && !(bytes[0] & 1)) {
        Host::BundleWriter writer;
        std::string_view rest = std::string_view(bytes).substr(1);
        for (int n = 0; !rest.empty(); ++n) {
            const std::size_t cut = rest.find('\xFF');
            const std::string_view entry = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
            if (entry.empty()) continue;
            const auto type = static_cast<Host::AssetType>(1 + static_cast<unsigned char>(entry[0]) % 11);
            writer.Add(n == 0 ? "atlas" : "a" + std::to_string(n), type, std::string(entry.substr(1)));
        }
        bytes = writer.Finish();
    }
    auto bundle = Host::AssetBundle::LoadFromMemory(std::move(bytes));
    if (!bundle) return 0;
    for (const std::string& name : bundle->GetAllAssetNames())
        if (auto asset = bundle->LoadAsset(name))
            if (auto* prefab = dynamic_cast<Host::Prefab*>(asset.get())) prefab->Instantiate();
    Host::Scene::Current().Clear();
    return 0;
}
