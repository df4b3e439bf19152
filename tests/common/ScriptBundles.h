#pragma once
// Writes script bundles as the build packs them: "android/lua64/" and "android/lua32/" below `root`,
// each with its manifest ("lua64", "lua32") listing the bundles, each bundle holding the given
// scripts as text assets. A bundle named with `broken` is listed but left unreadable.
#include "host/Asset.h"
#include "host/BundleFormat.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Testing {

using Scripts = std::map<std::string, std::string>;  // asset name ("Main.lua") -> code

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline void WriteScriptFolder(const std::filesystem::path& root, const std::string& width,
                              const std::map<std::string, Scripts>& bundles, const std::string& broken = "") {
    const std::filesystem::path folder = root / "android" / width;
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [name, scripts] : bundles) {
        list[name] = nlohmann::json::array();
        Host::BundleWriter writer;
        for (const auto& [asset, code] : scripts) writer.Add(asset, Host::AssetType::Text, code);
        WriteBytes(folder / name, name == broken ? std::string("not a bundle") : writer.Finish());
    }
    Host::BundleWriter manifest;
    manifest.Add("AssetBundleManifest", Host::AssetType::Manifest, nlohmann::json{{"bundles", list}}.dump());
    WriteBytes(folder / width, manifest.Finish());
}

// Both widths with the same bundles.
inline void WriteScriptBundles(const std::filesystem::path& root, const std::map<std::string, Scripts>& bundles) {
    WriteScriptFolder(root, "lua64", bundles);
    WriteScriptFolder(root, "lua32", bundles);
}

}  // namespace Testing
