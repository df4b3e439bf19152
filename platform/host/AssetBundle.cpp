/*
 * Turns the bytes of a bundle file into shared assets and builds object trees from its prefabs.
 * LoadFromFile and LoadFromMemory parse the container; LoadAsset then decodes an entry at its
 * first request and keeps the result in loaded_. Decode may call LoadAsset again for a texture or
 * sprite set that the entry names, so dependants share one copy. Malformed content is thrown as
 * BadAsset, logged in LoadAsset and seen by the caller as null. The create request runs the file
 * load on its own thread, and its owner polls isDone before taking the bundle.
 */
#include "host/AssetBundle.h"

#include "host/Debug.h"
#include "host/Files.h"
#include "host/GameObject.h"
#include "host/ParticleSystem.h"
#include "host/Renderer.h"
#include "host/SkeletonAnimation.h"
#include "host/Transform.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <cstring>
#include <stdexcept>

namespace Host {
namespace {

using Json = nlohmann::json;

// 8192 by 8192 texels at 4 bytes each make 256 MiB, the most that one texture can take once
// decoded.
constexpr int kMaxTextureSide = 8192;
// The root is depth 0 and 64 still passes, so 65 levels at most; this bounds the recursion of
// DecodeNode and Build.
constexpr int kMaxPrefabDepth = 64;

// Errors of a malformed asset, caught at LoadAsset.
struct BadAsset : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fallback stands in only for a missing key; a value of the wrong kind, null included, fails
// the whole asset.
float Number(const Json& j, const char* key, float fallback) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) throw BadAsset(std::string(key) + " is not a number");
    return j[key].get<float>();
}

Vector3 Vec3(const Json& j, const char* key, Vector3 fallback) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw BadAsset(std::string(key) + " is not three numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

std::string Text(const Json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string()) throw BadAsset(std::string(key) + " is missing");
    return j[key].get<std::string>();
}

// With exceptions off, the parser marks bad input as discarded instead of throwing. Asking for an
// object here lets the callers look up keys without checking the root again.
Json ParseJson(std::string_view bytes) {
    Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw BadAsset("not a JSON object");
    return j;
}

std::shared_ptr<Texture2D> DecodePng(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw BadAsset("texture too large");
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // The header is read first, so the size is checked before memory for the pixels is taken.
    if (!stbi_info_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels))
        throw BadAsset("not a PNG texture");
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) throw BadAsset("texture size out of range");
    // The last argument asks for 4 channels whatever the picture has, so that a row is w * 4 bytes
    // and matches Color32.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) throw BadAsset(std::string("bad PNG: ") + stbi_failure_reason());
    auto texture = std::make_shared<Texture2D>(w, h);
    std::vector<Color32> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // PNG rows run top to bottom, texture rows bottom to top.
    for (int y = 0; y < h; ++y)
        std::memcpy(&texels[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w)],
                    pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4,
                    static_cast<std::size_t>(w) * 4);
    stbi_image_free(pixels);
    texture->SetPixels32(texels);
    return texture;
}

// Builds the tree by recursion. One bad node fails the whole prefab, since the exception leaves
// all levels.
PrefabNode DecodeNode(const Json& j, int depth) {
    if (depth > kMaxPrefabDepth) throw BadAsset("prefab too deep");
    if (!j.is_object()) throw BadAsset("prefab node is not an object");
    PrefabNode node;
    node.name = Text(j, "name");
    node.position = Vec3(j, "position", {});
    node.eulerAngles = Vec3(j, "rotation", {});
    node.scale = Vec3(j, "scale", {1.0f, 1.0f, 1.0f});
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) throw BadAsset("active is not a boolean");
        node.active = j["active"].get<bool>();
    }
    if (j.contains("layer")) {
        if (!j["layer"].is_number_integer()) throw BadAsset("layer is not an integer");
        node.layer = j["layer"].get<int>();
    }
    if (j.contains("components")) {
        if (!j["components"].is_array()) throw BadAsset("components is not a list");
        for (const Json& c : j["components"]) {
            if (!c.is_object()) throw BadAsset("component is not an object");
            // The whole object is kept as text, its type included; the templates are parsed from
            // it later, in Build.
            node.components.push_back({Text(c, "type"), c.dump()});
        }
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) throw BadAsset("children is not a list");
        for (const Json& c : j["children"]) node.children.push_back(DecodeNode(c, depth + 1));
    }
    return node;
}

// Makes the object of one node, then its children under it. A component that cannot be parsed is
// logged and the rest of the tree is still built.
GameObject* Build(const PrefabNode& node, Transform* parent, const Prefab::Atlases& atlases) {
    GameObject* object = GameObject::Create(node.name);
    object->SetLayer(node.layer);
    if (parent) object->transform()->SetParent(parent, false);
    object->transform()->SetLocalPosition(node.position);
    object->transform()->SetLocalRotation(Transform::Euler(node.eulerAngles.x, node.eulerAngles.y, node.eulerAngles.z));
    object->transform()->SetLocalScale(node.scale);
    if (!node.components.empty()) object->AddComponent<PrefabComponents>(node.components);
    // Effect templates: their particle systems, trails and skeletons come alive with the object.
    for (const PrefabComponent& c : node.components) {
        std::string error;
        if (c.type == "ParticleSystem") {
            ParticleTemplate settings;
            if (ParseParticleTemplate(c.properties, settings, &error))
                object->AddComponent<ParticleSystem>(settings);
            else
                Debug::LogError("ParticleSystem of " + node.name + ": " + error);
        } else if (c.type == "TrailRenderer") {
            auto* trail = object->AddComponent<TrailRenderer>();
            if (!ParseTrailTemplate(c.properties, *trail, &error))
                Debug::LogError("TrailRenderer of " + node.name + ": " + error);
        } else if (c.type == "SkeletonAnimation") {
            SkeletonTemplate settings;
            if (TimedSkeletonAnimation::ParseTemplate(c.properties, settings, &error)) {
                auto it = atlases.find(settings.atlas);
                // A name that is absent and a null entry stored by Decode end the same way: the
                // animation is added, but no sprite renderer.
                std::shared_ptr<const SpriteSet> atlas = it == atlases.end() ? nullptr : it->second;
                // The skeleton's frames are drawn by a sprite renderer of its own object.
                if (atlas) object->AddComponent<SpriteRenderer>();
                object->AddComponent<TimedSkeletonAnimation>(std::move(settings), std::move(atlas));
            } else {
                Debug::LogError("SkeletonAnimation of " + node.name + ": " + error);
            }
        }
    }
    for (const PrefabNode& child : node.children) Build(child, object->transform(), atlases);
    object->SetActive(node.active);
    return object;
}

}  // namespace

// Atomic because create requests open files on threads of their own.
std::atomic<std::uint64_t> AssetBundle::filesOpened_{0};

// The first of several sprites with one name wins. The pointer leads into the set and is valid as
// long as the set lives.
const Sprite* SpriteSet::Find(std::string_view spriteName) const {
    for (const Sprite& s : sprites_)
        if (s.name == spriteName) return &s;
    return nullptr;
}

const PrefabComponent* PrefabComponents::Find(std::string_view componentType) const {
    for (const PrefabComponent& c : list_)
        if (c.type == componentType) return &c;
    return nullptr;
}

// Takes one name off the path per round: "CampA/Points" looks for CampA and leaves "Points", which
// has no slash and leaves nothing. A trailing slash changes nothing, while a leading one asks for
// a child with an empty name. Among siblings of one name the first is followed, and there is no
// going back to another.
const PrefabNode* Prefab::Find(std::string_view path) const {
    const PrefabNode* node = &root_;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const PrefabNode* next = nullptr;
        for (const PrefabNode& child : node->children)
            if (child.name == part) {
                next = &child;
                break;
            }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

GameObject* Prefab::Instantiate(Transform* parent) const { return Build(root_, parent, atlases_); }

const AnimationCurve* CurveSet::Find(std::string_view curveName) const {
    auto it = curves_.find(curveName);
    return it == curves_.end() ? nullptr : &it->second;
}

// Each call makes a separate material, but the textures are shared with it by pointer.
std::unique_ptr<Material> MaterialAsset::CreateMaterial() const {
    if (!ShaderLibrary::Exists(shaderName_)) {
        Debug::LogError("Material " + name() + ": no shader " + shaderName_);
        return nullptr;
    }
    auto material = std::make_unique<Material>(shaderName_);
    material->renderQueue = renderQueue_;
    material->blendMode = blend_;
    for (const auto& [key, value] : properties_) {
        if (const float* f = std::get_if<float>(&value))
            material->SetFloat(key, *f);
        else if (const Vector4* v = std::get_if<Vector4>(&value))
            material->SetVector(key, *v);
        else
            material->SetTexture(key, std::get<std::shared_ptr<const Texture2D>>(value));
    }
    return material;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& [bundle, deps] : dependencies_) names.push_back(bundle);
    return names;
}

// Nothing is walked here: the stored list is returned as it is, so the manifest must already hold
// the indirect ones, in build order.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    auto it = dependencies_.find(bundle);
    return it == dependencies_.end() ? std::vector<std::string>{} : it->second;
}

// Null, with the reason logged, when the container does not parse. The assets inside are not
// decoded yet, so a bundle can load and still hold broken ones.
std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string bundleName) {
    std::string error;
    std::optional<BundleFile> file = BundleFile::Parse(std::move(bytes), &error);
    if (!file) {
        Debug::LogError("AssetBundle: " + bundleName + ": " + error);
        return nullptr;
    }
    return std::unique_ptr<AssetBundle>(new AssetBundle(std::move(bundleName), std::move(*file)));
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    ++filesOpened_;
    std::error_code ec;
    std::optional<std::string> bytes = ReadAllBytes(path, &ec);
    if (!bytes) {
        Debug::LogError("AssetBundle: " + path + ": " + ec.message());
        return nullptr;
    }
    return LoadFromMemory(std::move(*bytes), path);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path) {
    return std::make_shared<AssetBundleCreateRequest>(std::move(path));
}

AssetBundle::~AssetBundle() = default;

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const BundleEntry& e : file_.entries()) names.push_back(e.name);
    return names;
}

// Null for an unknown name or an asset that does not decode. Decoding errors end here, which
// Decode relies on for its nested calls. A failure is not remembered, so asking again decodes and
// logs again.
std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view assetName) {
    if (auto it = loaded_.find(assetName); it != loaded_.end()) return it->second;
    const BundleEntry* entry = file_.Find(assetName);
    if (!entry) return nullptr;
    std::shared_ptr<Asset> asset;
    try {
        asset = Decode(*entry);
    } catch (const std::exception& e) {
        Debug::LogError("AssetBundle: " + name_ + ": asset " + entry->name + ": " + e.what());
        return nullptr;
    }
    loaded_.emplace(entry->name, asset);
    return asset;
}

// Broken assets are logged by LoadAsset and left out, so the list can be shorter than the entries
// of that type.
std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(AssetType type) {
    std::vector<std::shared_ptr<Asset>> assets;
    for (const BundleEntry& e : file_.entries())
        if (e.type == type)
            if (auto asset = LoadAsset(e.name)) assets.push_back(std::move(asset));
    return assets;
}

// The asset is decoded before this returns; the request already holds the result, which may be
// null.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view assetName) {
    return std::make_shared<AssetBundleRequest>(LoadAsset(assetName));
}

// Drops the bundle's own references only. An asset that someone still holds lives on, and the
// argument changes nothing.
void AssetBundle::Unload(bool /*unloadAllLoadedObjects*/) {
    loaded_.clear();
    unloaded_ = true;
}

// Makes one asset from its bytes or throws; caching the result and catching the error are left to
// LoadAsset.
std::shared_ptr<Asset> AssetBundle::Decode(const BundleEntry& entry) {
    const std::string_view bytes = file_.Data(entry);
    switch (entry.type) {
        case AssetType::Texture: return std::make_shared<TextureAsset>(entry.name, DecodePng(bytes));
        case AssetType::Bytes:
        case AssetType::Text:
        case AssetType::UIPackage: return std::make_shared<TextAsset>(entry.name, entry.type, std::string(bytes));
        case AssetType::Audio: {
            const auto format = SniffAudio(bytes);
            if (!format) throw BadAsset("audio is neither OGG nor WAV");
            std::string why;
            auto pcm = DecodeAudio(*format, bytes, &why);
            if (!pcm) throw BadAsset(why);
            return std::make_shared<AudioClip>(entry.name, *format, std::move(*pcm));
        }
        case AssetType::SpriteSet: {
            if (decoding_ > 0) throw BadAsset("a sprite set inside a sprite set");
            const Json j = ParseJson(bytes);
            const std::string textureName = Text(j, "texture");
            const BundleEntry* textureEntry = file_.Find(textureName);
            if (!textureEntry || textureEntry->type != AssetType::Texture) throw BadAsset("no texture " + textureName);
            // The count can be lowered by hand because LoadAsset turns decoding errors into null.
            ++decoding_;
            auto texture = std::dynamic_pointer_cast<TextureAsset>(LoadAsset(textureName));
            --decoding_;
            if (!texture) throw BadAsset("bad texture " + textureName);
            const int tw = texture->texture()->width();
            const int th = texture->texture()->height();
            const float ppu = Number(j, "pixelsPerUnit", 100.0f);
            // The corners are divided by this, and the negated test refuses NaN as well.
            if (!(ppu > 0.0f)) throw BadAsset("pixelsPerUnit must be positive");
            if (!j.contains("sprites") || !j["sprites"].is_array()) throw BadAsset("sprites is missing");
            std::vector<Sprite> sprites;
            for (const Json& s : j["sprites"]) {
                if (!s.is_object()) throw BadAsset("sprite is not an object");
                Sprite sprite;
                sprite.name = Text(s, "name");
                sprite.texture = texture->texture();
                // A missing rect becomes a null value, which the array test below refuses. The
                // reference keeps the returned temporary alive.
                const Json& r = s.value("rect", Json());
                if (!r.is_array() || r.size() != 4) throw BadAsset("sprite rect is not four integers");
                for (const Json& v : r)
                    if (!v.is_number_integer()) throw BadAsset("sprite rect is not four integers");
                sprite.rect = {r[0].get<int>(), r[1].get<int>(), r[2].get<int>(), r[3].get<int>()};
                const RectInt& rc = sprite.rect;
                // Written as a subtraction because x + width could overflow an int. In a texture
                // 256 wide, a rect 64 wide may start at 192 but not at 193.
                if (rc.x < 0 || rc.y < 0 || rc.width <= 0 || rc.height <= 0 || rc.x > tw - rc.width ||
                    rc.y > th - rc.height)
                    throw BadAsset("sprite " + sprite.name + " leaves its texture");
                if (s.contains("pivot")) {
                    const Json& p = s["pivot"];
                    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                        throw BadAsset("sprite pivot is not two numbers");
                    sprite.pivot = {p[0].get<float>(), p[1].get<float>()};
                }
                sprite.pixelsPerUnit = ppu;
                // Corners relative to the pivot, which sits at the origin. A 64 by 32 rect with
                // pivot (0.5, 0) at 100 pixels per unit spans -0.32 to 0.32 across and 0 to 0.32
                // up.
                const float left = -sprite.pivot.x * static_cast<float>(rc.width) / ppu;
                const float bottom = -sprite.pivot.y * static_cast<float>(rc.height) / ppu;
                const float right = left + static_cast<float>(rc.width) / ppu;
                const float top = bottom + static_cast<float>(rc.height) / ppu;
                sprite.vertices = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
                // The rect as fractions of the texture: x 64 and width 64 of 256 give u from 0.25
                // to 0.5. Its y counts from the bottom, as DecodePng stores the rows.
                const float u0 = static_cast<float>(rc.x) / static_cast<float>(tw);
                const float v0 = static_cast<float>(rc.y) / static_cast<float>(th);
                const float u1 = static_cast<float>(rc.x + rc.width) / static_cast<float>(tw);
                const float v1 = static_cast<float>(rc.y + rc.height) / static_cast<float>(th);
                sprite.uv = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
                // Both triangles run clockwise with y up, and share the diagonal from corner 0 to
                // corner 2.
                sprite.triangles = {0, 2, 1, 0, 3, 2};
                sprites.push_back(std::move(sprite));
            }
            return std::make_shared<SpriteSet>(entry.name, std::move(texture), std::move(sprites));
        }
        case AssetType::Prefab: {
            PrefabNode root = DecodeNode(ParseJson(bytes), 0);
            // The sprite sets its skeletons name, from this bundle; one that is missing draws nothing.
            Prefab::Atlases atlases;
            // Visits all nodes with a list of its own instead of recursion. The pointers lead into
            // root, so root may be moved only after the walk.
            std::vector<const PrefabNode*> open{&root};
            while (!open.empty()) {
                const PrefabNode* node = open.back();
                open.pop_back();
                for (const PrefabNode& child : node->children) open.push_back(&child);
                for (const PrefabComponent& c : node->components) {
                    SkeletonTemplate settings;
                    // Passes over what needs no lookup: other components, a template that does not
                    // parse (Build logs that one), an empty atlas name, and a name already looked
                    // up.
                    if (c.type != "SkeletonAnimation" ||
                        !TimedSkeletonAnimation::ParseTemplate(c.properties, settings, nullptr) ||
                        settings.atlas.empty() || atlases.count(settings.atlas))
                        continue;
                    const BundleEntry* set = file_.Find(settings.atlas);
                    auto atlas =
                        set && set->type == AssetType::SpriteSet ? LoadAsset<SpriteSet>(settings.atlas) : nullptr;
                    if (!atlas)
                        Debug::LogError("AssetBundle: " + name_ + ": asset " + entry.name + ": no sprite set " +
                                        settings.atlas);
                    // A null is stored too, so that a missing set is searched and logged once per
                    // prefab and not once per skeleton.
                    atlases.emplace(settings.atlas, std::move(atlas));
                }
            }
            return std::make_shared<Prefab>(entry.name, std::move(root), std::move(atlases));
        }
        case AssetType::Curves: {
            const Json j = ParseJson(bytes);
            std::map<std::string, AnimationCurve, std::less<>> curves;
            for (const auto& [key, keys] : j.items()) {
                if (!keys.is_array()) throw BadAsset("curve " + key + " is not a list of keys");
                std::vector<Keyframe> frames;
                for (const Json& k : keys) {
                    if (!k.is_array() || k.size() != 4) throw BadAsset("curve " + key + ": a key is not four numbers");
                    for (const Json& v : k)
                        if (!v.is_number()) throw BadAsset("curve " + key + ": a key is not four numbers");
                    // The order is time, value, in slope, out slope: [0.5, 1, 0, 2] is a key at
                    // 0.5 with value 1 that comes in flat and leaves with slope 2.
                    frames.push_back({k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>()});
                }
                curves.emplace(key, AnimationCurve(std::move(frames)));
            }
            return std::make_shared<CurveSet>(entry.name, std::move(curves));
        }
        case AssetType::Shader: {
            const Json j = ParseJson(bytes);
            ShaderSource source{Text(j, "name"), Text(j, "vertex"), Text(j, "fragment")};
            std::vector<std::vector<std::string>> variants;
            // Without the key the shader has no warm-up sets; an empty inner list is kept as a set
            // without keywords.
            if (j.contains("variants")) {
                if (!j["variants"].is_array()) throw BadAsset("variants is not a list");
                for (const Json& v : j["variants"]) {
                    if (!v.is_array()) throw BadAsset("a variant is not a list of keywords");
                    std::vector<std::string> keywords;
                    for (const Json& k : v) {
                        if (!k.is_string()) throw BadAsset("a keyword is not text");
                        keywords.push_back(k.get<std::string>());
                    }
                    variants.push_back(std::move(keywords));
                }
            }
            return std::make_shared<ShaderAsset>(entry.name, std::move(source), std::move(variants));
        }
        case AssetType::Material: {
            const Json j = ParseJson(bytes);
            const std::string shader = Text(j, "shader");
            // Read as a float and cut to an int after the range test, so 2450.7 becomes 2450.
            const float queue = Number(j, "renderQueue", static_cast<float>(RenderQueue::Geometry));
            if (!(queue >= 0.0f && queue <= 5000.0f)) throw BadAsset("renderQueue out of range");
            BlendMode blend = BlendMode::Opaque;
            // A missing blend means opaque, but an unknown word fails the asset rather than
            // falling back.
            const std::string blendName = j.contains("blend") ? Text(j, "blend") : "opaque";
            if (blendName == "alpha")
                blend = BlendMode::Alpha;
            else if (blendName == "additive")
                blend = BlendMode::Additive;
            else if (blendName != "opaque")
                throw BadAsset("unknown blend " + blendName);
            std::vector<std::pair<std::string, MaterialAsset::Value>> properties;
            if (j.contains("properties")) {
                if (!j["properties"].is_object()) throw BadAsset("properties is not an object");
                // The JSON form decides the kind: 0.5 is a float, [1, 0, 0, 1] a vector, and a
                // string the name of a texture in this bundle.
                for (const auto& [key, v] : j["properties"].items()) {
                    if (v.is_number()) {
                        properties.emplace_back(key, v.get<float>());
                    } else if (v.is_array() && v.size() == 4 && v[0].is_number() && v[1].is_number() &&
                               v[2].is_number() && v[3].is_number()) {
                        properties.emplace_back(
                            key, Vector4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()));
                    } else if (v.is_string()) {
                        const std::string textureName = v.get<std::string>();
                        const BundleEntry* t = file_.Find(textureName);
                        if (!t || t->type != AssetType::Texture) throw BadAsset("no texture " + textureName);
                        ++decoding_;
                        auto texture = std::dynamic_pointer_cast<TextureAsset>(LoadAsset(textureName));
                        --decoding_;
                        if (!texture) throw BadAsset("bad texture " + textureName);
                        // Holds the texture itself, so it can outlive both the bundle and its
                        // TextureAsset.
                        properties.emplace_back(key, std::shared_ptr<const Texture2D>(texture->texture()));
                    } else {
                        throw BadAsset("property " + key + " is no float, vector or texture");
                    }
                }
            }
            return std::make_shared<MaterialAsset>(entry.name, shader, static_cast<int>(queue), blend,
                                                   std::move(properties));
        }
        case AssetType::Manifest: {
            const Json j = ParseJson(bytes);
            if (!j.contains("bundles") || !j["bundles"].is_object()) throw BadAsset("bundles is missing");
            std::map<std::string, std::vector<std::string>, std::less<>> deps;
            for (const auto& [bundle, list] : j["bundles"].items()) {
                if (!list.is_array()) throw BadAsset("dependencies of " + bundle + " are not a list");
                std::vector<std::string> names;
                for (const Json& d : list) {
                    if (!d.is_string()) throw BadAsset("a dependency of " + bundle + " is not text");
                    names.push_back(d.get<std::string>());
                }
                deps.emplace(bundle, std::move(names));
            }
            return std::make_shared<AssetBundleManifest>(entry.name, std::move(deps));
        }
    }
    // Reached only by a type value that none of the cases names, as each case returns or throws.
    throw BadAsset("unknown asset type");
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path) : path_(std::move(path)) {
    // The lambda takes its own copy of the path, so it does not touch the request. launch::async
    // forces a separate thread; the future's destructor then waits for it, so dropping the request
    // early blocks until the load has ended.
    future_ = std::async(std::launch::async, [p = path_] { return AssetBundle::LoadFromFile(p); });
}

// Polls without waiting. The future's get may be called once only, so the bundle is moved to
// result_ and done_ keeps later calls away from the spent future. A failed load is done as well,
// with a null result.
bool AssetBundleCreateRequest::isDone() {
    if (!done_ && future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        result_ = future_.get();
        done_ = true;
    }
    return done_;
}

// Null while loading, after a failed load, and on a second call, as the first one hands the bundle
// over. Ask isDone to tell the first case from the others.
std::unique_ptr<AssetBundle> AssetBundleCreateRequest::TakeAssetBundle() {
    if (!isDone()) return nullptr;
    return std::move(result_);
}

}  // namespace Host
