// Packs content into the installed bundle folders: every bundle of the descriptions (merged per
// folder), the shader bundle "shader/shader.bin" of the model folder from the GLSL sources, and
// each folder's manifest "AssetBundleManifest" with every bundle's whole dependency list. Every
// asset is decoded once by the same reader the program uses, and every reference is checked: a
// prefab naming a missing sprite, animation frame or curve, a material naming a missing shader or
// a dependency outside its folder fails the build. With --lua=<folder>, the game's scripts: one bundle
// per script group (each subfolder, "<group>.bundle"; files at the top go to "main.bundle") in the
// script folders "android/lua64/" and "android/lua32/" with their manifests "lua64" and "lua32";
// a script that does not compile fails the build.
//   quor_pack <output root> <shader folder> [--lua=<script folder>] <description.json>...
#include "host/AssetBundle.h"
#include "host/Files.h"
#include "host/ShaderLibrary.h"
#include "lua/LuaState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Any failed check throws this. It passes through the handler for JSON errors in main and reaches
// the outer one, which prints the message and returns 1.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bundle goes through stages: the Add functions fill `writer` and `assets` side by side, main
// then turns the writer into `bytes` and reads those back as `loaded`, and the checks work on
// `loaded`. An asset added to the writer but not to `assets` would escape the checks.
struct Bundle {
    // Names of bundles in the same folder, direct dependencies only.
    std::vector<std::string> dependencies;
    Host::BundleWriter writer;
    std::vector<std::pair<std::string, Host::AssetType>> assets;
    std::unique_ptr<Host::AssetBundle> loaded;  // the packed bytes read back
    std::string bytes;
};

// One output folder, which several descriptions may fill together. The ordered map makes the
// bundles come out in the same order on every run.
struct Folder {
    std::string manifest;  // empty: no manifest (the UI images)
    std::map<std::string, Bundle> bundles;
};

std::string ReadFile(const fs::path& file) {
    auto bytes = Host::ReadAllBytes(file);
    if (!bytes) throw BuildError("cannot read " + file.string());
    return *bytes;
}

// A file that already holds these bytes is left alone and keeps its modification time, so steps
// that compare times see only real changes. A file that cannot be read counts as changed.
void WriteIfChanged(const fs::path& file, const std::string& bytes) {
    if (auto old = Host::ReadAllBytes(file); old && *old == bytes) return;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) throw BuildError("cannot write " + file.string());
}

// Asset files are looked up relative to the description, not to the working directory. A missing
// required key throws a JSON exception, to which main adds the name of the description.
void AddDescription(std::map<std::string, Folder>& folders, const fs::path& file) {
    const Json d = Json::parse(ReadFile(file));
    const std::string name = d.at("folder");
    // Folder and bundle names become paths under the output root, so a name that could lead out of
    // it is refused.
    if (!Host::IsSafeRelativePath(name)) throw BuildError(file.string() + ": bad folder " + name);
    Folder& folder = folders[name];
    // A description without a manifest name keeps the one set by an earlier description of the
    // same folder.
    if (d.contains("manifest")) folder.manifest = d["manifest"];
    for (const auto& [bundleName, b] : d.at("bundles").items()) {
        if (!Host::IsSafeRelativePath(bundleName)) throw BuildError(file.string() + ": bad bundle name " + bundleName);
        // The lookup has to come before operator[], which creates the entry. As `folders` is
        // shared, this also finds a bundle described in two different files.
        if (folder.bundles.count(bundleName)) throw BuildError(name + "/" + bundleName + " is described twice");
        Bundle& bundle = folder.bundles[bundleName];
        if (b.contains("dependencies")) bundle.dependencies = b["dependencies"].get<std::vector<std::string>>();
        for (const Json& a : b.at("assets")) {
            const std::string assetName = a.at("name");
            const auto type = Host::AssetTypeFromName(a.at("type").get<std::string>());
            if (!type) throw BuildError(bundleName + ": asset " + assetName + " has an unknown type");
            const std::string rel = a.at("file");
            // The writer refuses a name it already holds, so asset names are unique within a
            // bundle, whatever their types.
            if (!bundle.writer.Add(assetName, *type, ReadFile(file.parent_path() / rel)))
                throw BuildError(bundleName + ": asset name " + assetName + " is taken");
            bundle.assets.emplace_back(assetName, *type);
        }
    }
}

// Every "{name}.vert" with its "{name}.frag"; the name is the path below the folder.
void AddShaders(Folder& model, const fs::path& dir) {
    // Created on first use, so the shader bundle exists even when the folder holds no shaders.
    Bundle& bundle = model.bundles["shader/shader.bin"];
    std::vector<fs::path> vertices;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".vert") vertices.push_back(e.path());
    // Sorted so that the bundle does not depend on the order in which the file system lists the
    // sources.
    std::sort(vertices.begin(), vertices.end());
    for (const fs::path& vert : vertices) {
        // "ui/blur.vert" is paired with "ui/blur.frag" and packed as "ui/blur". A vertex shader
        // without its fragment file fails in ReadFile; a fragment file on its own is not noticed.
        fs::path frag = vert;
        frag.replace_extension(".frag");
        fs::path rel = fs::relative(vert, dir);
        rel.replace_extension();
        const std::string name = rel.generic_string();
        const Json shader = {{"name", name},
                             {"vertex", ReadFile(vert)},
                             {"fragment", ReadFile(frag)},
                             {"variants", {{"INSTANCING_ON"}}}};
        bundle.writer.Add(name, Host::AssetType::Shader, shader.dump());
        bundle.assets.emplace_back(name, Host::AssetType::Shader);
    }
}

// The bundle's dependencies, direct and indirect, each after its own.
std::vector<std::string> AllDependencies(const Folder& folder, const std::string& name, const std::string& folderName) {
    // A depth-first walk that appends a bundle after its dependencies. If A needs B and C, and B
    // needs C, the walk goes A, B, C and gives C, B: loading in this order finds each dependency
    // already there.
    std::vector<std::string> order;
    std::set<std::string> done, visiting;
    std::function<void(const std::string&)> visit = [&](const std::string& b) {
        if (done.count(b)) return;
        // `visiting` holds the bundles on the current path. Meeting one of them again means it
        // depends on itself through others, and without this test the recursion would not end.
        if (!visiting.insert(b).second) throw BuildError(folderName + "/" + name + ": dependency cycle through " + b);
        auto it = folder.bundles.find(b);
        if (it == folder.bundles.end()) throw BuildError(folderName + "/" + name + " depends on missing bundle " + b);
        for (const std::string& d : it->second.dependencies) visit(d);
        // Moved from the path to `done`, so that a second bundle sharing this dependency is not
        // taken for a cycle and adds no duplicate.
        visiting.erase(b);
        done.insert(b);
        // The starting bundle is visited too but does not belong in its own list.
        if (b != name) order.push_back(b);
    };
    visit(name);
    return order;
}

// Needs every bundle of the folder read back, and AllDependencies called for this bundle before:
// the lookup of dependencies here uses operator[], which would make an empty entry for an unknown
// name.
void CheckReferences(const std::string& where, Folder& folder, const std::string& bundleName,
                     const std::set<std::string>& shaders) {
    Bundle& bundle = folder.bundles[bundleName];
    // References may reach the bundle itself and its direct dependencies. A sprite set in a
    // dependency of a dependency is not found, so the description has to name that bundle as well.
    std::vector<Host::AssetBundle*> scope{bundle.loaded.get()};
    for (const std::string& d : bundle.dependencies) scope.push_back(folder.bundles[d].loaded.get());
    // The first match wins, and the bundle itself is searched before its dependencies.
    auto spriteSet = [&](const std::string& set) -> std::shared_ptr<Host::SpriteSet> {
        for (Host::AssetBundle* b : scope)
            if (auto s = b->LoadAsset<Host::SpriteSet>(set)) return s;
        return nullptr;
    };
    for (const auto& [assetName, type] : bundle.assets) {
        const std::string at = where + " asset " + assetName;
        if (type == Host::AssetType::Material) {
            // Main has already loaded each asset by name, so one that does not decode ends the
            // build before this point.
            auto material = bundle.loaded->LoadAsset<Host::MaterialAsset>(assetName);
            // A shader may come from this build's shader bundle or from those the program's own
            // shader library knows.
            if (!shaders.count(material->shaderName()) && !Host::ShaderLibrary::Exists(material->shaderName()))
                throw BuildError(at + " names missing shader " + material->shaderName());
        }
        if (type != Host::AssetType::Prefab) continue;
        auto prefab = bundle.loaded->LoadAsset<Host::Prefab>(assetName);
        // Held in a std::function so that it can call itself for the children. `path` grows with
        // the depth, as in "root/panel/icon", and serves only the messages.
        std::function<void(const Host::PrefabNode&, const std::string&)> walk = [&](const Host::PrefabNode& node,
                                                                                    const std::string& path) {
            for (const Host::PrefabComponent& c : node.components) {
                const Json j = Json::parse(c.properties);
                const std::string here = at + " " + path + " " + c.type;
                std::shared_ptr<Host::SpriteSet> atlas;
                // The atlas is optional, but once named it must exist. It is the set in which
                // plain sprite names of this component are looked up.
                if (j.contains("atlas")) {
                    atlas = spriteSet(j["atlas"]);
                    if (!atlas) throw BuildError(here + " names missing sprite set " + j["atlas"].get<std::string>());
                }
                // A component without an atlas fails here as soon as it names a sprite, since
                // there is no set to search.
                auto needSprite = [&](const std::string& sprite) {
                    if (!atlas || !atlas->Find(sprite)) throw BuildError(here + " names missing sprite " + sprite);
                };
                // "common/star" means sprite "star" of set "common"; "star" alone is looked up in
                // the atlas. Without a slash, find gives npos, and npos + 1 wraps to 0, so the
                // substr below yields the whole name.
                if (j.contains("sprite")) {
                    const std::string ref = j["sprite"];
                    const auto slash = ref.find('/');
                    auto set = slash == std::string::npos ? atlas : spriteSet(ref.substr(0, slash));
                    if (!set || !set->Find(ref.substr(slash + 1)))
                        throw BuildError(here + " names missing sprite " + ref);
                }
                // A missing list counts as empty, while an entry without its "frames" throws and
                // fails the build.
                for (const Json& anim : j.value("anims", Json::array()))
                    for (const Json& frame : anim.at("frames")) needSprite(frame);
                for (const char* list : {"imageInfos", "progressInfos"})
                    for (const Json& info : j.value(list, Json::array())) needSprite(info.at("sprite"));
                // Unlike sprite sets, curves must lie in the prefab's own bundle. The keyframe
                // names are checked against that one set.
                if (j.contains("curves")) {
                    auto curves = bundle.loaded->LoadAsset<Host::CurveSet>(j["curves"].get<std::string>());
                    if (!curves) throw BuildError(here + " names missing curves " + j["curves"].get<std::string>());
                    for (const Json& k : j.value("keyframeInfos", Json::array()))
                        if (!curves->Find(k.get<std::string>()))
                            throw BuildError(here + " names missing curve " + k.get<std::string>());
                }
            }
            for (const Host::PrefabNode& child : node.children) walk(child, path + "/" + child.name);
        };
        walk(prefab->root(), prefab->root().name);
    }
}

// Every "*.lua" below `dir`, as text assets named by their path below it ("screens/Login.lua").
void AddScripts(std::map<std::string, Folder>& folders, const fs::path& dir) {
    // The files are collected once and then packed into both script folders.
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".lua") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Both folders receive the same source text; only the folder and manifest names differ.
    for (const char* width : {"lua64", "lua32"}) {
        Folder& folder = folders[std::string("android/") + width];
        folder.manifest = width;
        for (const fs::path& file : files) {
            const fs::path rel = fs::relative(file, dir);
            const std::string name = rel.generic_string();
            // The first part of the path decides the bundle: "screens/Login.lua" and
            // "screens/shop/Buy.lua" both go to "screens.bundle", while "Start.lua" at the top
            // goes to "main.bundle".
            const std::string group = rel.has_parent_path() ? rel.begin()->string() : "main";
            const std::string code = ReadFile(file);
            std::string error;
            // The relative path is passed along as the name of the chunk, so an error can point to
            // the script.
            if (!LuaBind::CheckSyntax(code, name, &error)) throw BuildError(error);
            Bundle& bundle = folder.bundles[group + ".bundle"];
            // Names within one run differ, so a clash comes from content added before, such as a
            // second --lua folder with a script of the same path.
            if (!bundle.writer.Add(name, Host::AssetType::Text, code)) throw BuildError(name + " is packed twice");
            bundle.assets.emplace_back(name, Host::AssetType::Text);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Output root, shader folder and at least one further argument are required.
    if (argc < 4) {
        std::fprintf(stderr, "usage: quor_pack <output root> <shader folder> <description.json>...\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        std::map<std::string, Folder> folders;
        // The inner try covers one argument at a time, so that a JSON error, which does not know
        // its file, can be reported with the name of the description.
        for (int i = 3; i < argc; ++i) try {
                const std::string arg = argv[i];
                // rfind with position 0 tests whether the argument starts with the prefix; its six
                // characters are then cut off to leave the folder.
                if (arg.rfind("--lua=", 0) == 0) {
                    AddScripts(folders, arg.substr(6));
                    continue;
                }
                AddDescription(folders, argv[i]);
            } catch (const nlohmann::json::exception& e) {
                throw BuildError(std::string(argv[i]) + ": " + e.what());
            }
        // The model folder is made here if no description named it, and its manifest name is set
        // whatever a description said.
        Folder& model = folders["android/model"];
        model.manifest = "model";
        AddShaders(model, argv[2]);
        // Materials in every folder are checked against this one set, not only those of the model
        // folder.
        std::set<std::string> shaders;
        for (const auto& [name, type] : model.bundles["shader/shader.bin"].assets) shaders.insert(name);

        // Reading back is a pass of its own over all folders: the reference checks look into other
        // bundles, which must be loaded by then whatever their order in the map.
        for (auto& [folderName, folder] : folders)
            for (auto& [bundleName, bundle] : folder.bundles) {
                bundle.bytes = bundle.writer.Finish();
                bundle.loaded = Host::AssetBundle::LoadFromMemory(bundle.bytes, bundleName);
                if (!bundle.loaded) throw BuildError(folderName + "/" + bundleName + " does not read back");
                // Each asset is decoded from the packed bytes, so damage from packing shows up as
                // well as a bad source file.
                for (const auto& [assetName, type] : bundle.assets)
                    if (!bundle.loaded->LoadAsset(assetName))
                        throw BuildError(folderName + "/" + bundleName + " asset " + assetName + " does not decode");
            }
        // Everything is checked before anything is written.
        std::map<std::string, Json> manifests;
        for (auto& [folderName, folder] : folders) {
            Json manifest = Json::object();
            for (auto& [bundleName, bundle] : folder.bundles) {
                // The dependencies are resolved before the references are checked: this call
                // throws on a missing bundle or a cycle, and the check then relies on each named
                // dependency being there.
                manifest[bundleName] = AllDependencies(folder, bundleName, folderName);
                CheckReferences(folderName + "/" + bundleName, folder, bundleName, shaders);
            }
            manifests[folderName] = std::move(manifest);
        }
        for (auto& [folderName, folder] : folders) {
            for (auto& [bundleName, bundle] : folder.bundles)
                WriteIfChanged(out / folderName / bundleName, bundle.bytes);
            // Without a name there would be no file to write: the path would end at the folder
            // itself.
            if (folder.manifest.empty()) continue;
            Host::BundleWriter w;
            // The manifest is itself a bundle with a single asset, JSON of the form {"bundles":
            // {"a.bundle": ["c.bundle"]}}. It lies beside the bundles under the folder's manifest
            // name, for example android/lua64/lua64.
            w.Add("AssetBundleManifest", Host::AssetType::Manifest, Json{{"bundles", manifests[folderName]}}.dump());
            WriteIfChanged(out / folderName / folder.manifest, w.Finish());
        }
        // The build's stamp: rewritten on every run.
        fs::create_directories(out / "android");
        std::ofstream(out / "android/.packed", std::ios::binary | std::ios::trunc) << "packed\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quor_pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
