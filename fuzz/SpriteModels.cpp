// The readers of a sprite model's animation list and of the HUD package, over component properties
// that may come from a hot update. The input is the component's JSON text, read both as a
// "FrameAnimComponent" and as a "HUDPackageComponent" against a small bundle holding the sprite
// sets and curves they may name ("atlas" with sprites "a" and "b", "bars" with "bg" and "fill",
// curves "curves" with "move").
#include "host/AssetBundle.h"
#include "host/Debug.h"
#include "host/Screenshot.h"
#include "presentation/FrameAnimLoader.h"
#include "presentation/HUDElements.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::unique_ptr<Host::AssetBundle> MakeBundle() {
    Host::BundleWriter w;
    const std::vector<Host::Color32> pixels(64 * 16, Host::Color32{255, 255, 255, 255});
    w.Add("tex", Host::AssetType::Texture, Host::Screenshot::EncodePng(64, 16, pixels));
    w.Add("atlas", Host::AssetType::SpriteSet,
          R"({"texture": "tex", "pixelsPerUnit": 100, "sprites": [{"name": "a", "rect": [0, 0, 16, 16]},
              {"name": "b", "rect": [16, 0, 16, 16]}]})");
    w.Add(
        "bars", Host::AssetType::SpriteSet,
        R"({"texture": "tex", "sprites": [{"name": "bg", "rect": [32, 0, 32, 8]}, {"name": "fill", "rect": [32, 8, 32, 8]}]})");
    w.Add("curves", Host::AssetType::Curves, R"({"move": [[0, 0, 0, 0], [1, 1, 0, 0]]})");
    return Host::AssetBundle::LoadFromMemory(w.Finish());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto bundle = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return MakeBundle();
    }();
    if (!bundle) __builtin_trap();  // the fixed bundle must load
    const std::string properties(reinterpret_cast<const char*>(data), size);
    for (const char* type : {"FrameAnimComponent", "HUDPackageComponent"}) {
        Host::PrefabNode root;
        root.name = "model";
        root.components.push_back({type, properties});
        const Host::Prefab prefab("model", root);
        if (auto model = Engine::FrameAnimLoader::FromBundle(prefab, *bundle)) {
            // What the renderer relies on: a first frame with a texture.
            if (!model->Atlas()) __builtin_trap();
        }
        if (auto package = Engine::HUDPackageComponent::FromBundle(prefab, *bundle)) {
            for (const auto& info : package->textInfos)
                if (!info.sprite) __builtin_trap();
            for (const auto& info : package->progressInfos)
                if (!info.background || !info.progress) __builtin_trap();
        }
    }
    return 0;
}
