#pragma once
// What a bundle holds, once decoded: textures, sprite sets, bytes and text, audio, prefabs, curves,
// shaders, materials, UI packages and the folder manifest. Shared: an asset stays usable while
// anything holds it, after its bundle has been unloaded.
#include "host/AnimationCurve.h"
#include "host/AudioData.h"
#include "host/BundleFormat.h"
#include "host/Component.h"
#include "host/Material.h"
#include "host/Math.h"
#include "host/Object.h"
#include "host/RectInt.h"
#include "host/ShaderLibrary.h"
#include "host/Sprite.h"
#include "host/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Host {

class GameObject;
class Transform;

class Asset : public Object {
public:
    Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}
    const std::string& name() const { return name_; }
    AssetType type() const { return type_; }

private:
    std::string name_;
    AssetType type_;
};

// Bytes, text and UI package descriptions.
class TextAsset final : public Asset {
public:
    TextAsset(std::string name, AssetType type, std::string bytes)
        : Asset(std::move(name), type), bytes_(std::move(bytes)) {}
    const std::string& bytes() const { return bytes_; }
    std::string_view text() const { return bytes_; }

private:
    std::string bytes_;
};

class TextureAsset final : public Asset {
public:
    TextureAsset(std::string name, std::shared_ptr<Texture2D> texture)
        : Asset(std::move(name), AssetType::Texture), texture_(std::move(texture)) {}
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

private:
    std::shared_ptr<Texture2D> texture_;
};

class SpriteSet final : public Asset {
public:
    SpriteSet(std::string name, std::shared_ptr<TextureAsset> texture, std::vector<Sprite> sprites)
        : Asset(std::move(name), AssetType::SpriteSet), texture_(std::move(texture)), sprites_(std::move(sprites)) {}
    const std::shared_ptr<TextureAsset>& texture() const { return texture_; }
    const std::vector<Sprite>& sprites() const { return sprites_; }
    const Sprite* Find(std::string_view name) const;

private:
    std::shared_ptr<TextureAsset> texture_;
    std::vector<Sprite> sprites_;
};

// A decoded sound: its file form and its PCM.
class AudioClip final : public Asset {
public:
    AudioClip(std::string name, AudioFormat format, AudioPcm pcm)
        : Asset(std::move(name), AssetType::Audio), format_(format), pcm_(std::move(pcm)) {}
    AudioFormat format() const { return format_; }
    const AudioPcm& pcm() const { return pcm_; }
    // Seconds.
    float length() const { return pcm_.length(); }

private:
    AudioFormat format_;
    AudioPcm pcm_;
};

// A component as the prefab names it: its type and its properties as JSON text.
struct PrefabComponent {
    std::string type;
    std::string properties;
};

struct PrefabNode {
    std::string name;
    Vector3 position;
    Vector3 eulerAngles;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    bool active = true;
    int layer = 0;
    std::vector<PrefabComponent> components;
    std::vector<PrefabNode> children;
};

// The components a prefab gave an instantiated object, for the views that read them.
class PrefabComponents final : public Component {
public:
    explicit PrefabComponents(std::vector<PrefabComponent> list) : list_(std::move(list)) {}
    const std::vector<PrefabComponent>& list() const { return list_; }
    const PrefabComponent* Find(std::string_view type) const;

private:
    std::vector<PrefabComponent> list_;
};

class Prefab final : public Asset {
public:
    // The sprite sets its skeletons draw from, by name (loaded from the prefab's bundle).
    using Atlases = std::map<std::string, std::shared_ptr<const SpriteSet>, std::less<>>;
    Prefab(std::string name, PrefabNode root, Atlases atlases = {})
        : Asset(std::move(name), AssetType::Prefab), root_(std::move(root)), atlases_(std::move(atlases)) {}
    const PrefabNode& root() const { return root_; }
    const Atlases& atlases() const { return atlases_; }
    // The node at a slash path below the root ("MapGrid/CampA/Points"); the empty path is the root.
    const PrefabNode* Find(std::string_view path) const;
    // A new object tree in the current scene, under `parent` when given.
    GameObject* Instantiate(Transform* parent = nullptr) const;

private:
    PrefabNode root_;
    Atlases atlases_;
};

class CurveSet final : public Asset {
public:
    CurveSet(std::string name, std::map<std::string, AnimationCurve, std::less<>> curves)
        : Asset(std::move(name), AssetType::Curves), curves_(std::move(curves)) {}
    const AnimationCurve* Find(std::string_view name) const;
    const std::map<std::string, AnimationCurve, std::less<>>& curves() const { return curves_; }

private:
    std::map<std::string, AnimationCurve, std::less<>> curves_;
};

// A shader program and the keyword sets it is warmed up with.
class ShaderAsset final : public Asset {
public:
    ShaderAsset(std::string name, ShaderSource source, std::vector<std::vector<std::string>> variants)
        : Asset(std::move(name), AssetType::Shader), source_(std::move(source)), variants_(std::move(variants)) {}
    const ShaderSource& source() const { return source_; }
    const std::vector<std::vector<std::string>>& variants() const { return variants_; }

private:
    ShaderSource source_;
    std::vector<std::vector<std::string>> variants_;
};

class MaterialAsset final : public Asset {
public:
    // A property value: a float, a vector, or the name of a texture in the same bundle.
    using Value = std::variant<float, Vector4, std::shared_ptr<const Texture2D>>;
    MaterialAsset(std::string name, std::string shaderName, int renderQueue, BlendMode blend,
                  std::vector<std::pair<std::string, Value>> properties)
        : Asset(std::move(name), AssetType::Material),
          shaderName_(std::move(shaderName)),
          renderQueue_(renderQueue),
          blend_(blend),
          properties_(std::move(properties)) {}
    const std::string& shaderName() const { return shaderName_; }
    int renderQueue() const { return renderQueue_; }
    // A material with these values; null (logged) while no shader of that name is known.
    std::unique_ptr<Material> CreateMaterial() const;

private:
    std::string shaderName_;
    int renderQueue_;
    BlendMode blend_;
    std::vector<std::pair<std::string, Value>> properties_;
};

class AssetBundleManifest final : public Asset {
public:
    AssetBundleManifest(std::string name, std::map<std::string, std::vector<std::string>, std::less<>> dependencies)
        : Asset(std::move(name), AssetType::Manifest), dependencies_(std::move(dependencies)) {}
    std::vector<std::string> GetAllAssetBundles() const;
    // Direct and indirect, in build order (a dependency before what needs it); empty for an unknown name.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> dependencies_;
};

}  // namespace Host
