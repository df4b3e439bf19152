/*
 * Turns the JSON properties of a prefab's component into key-frame lists that point at sprites of
 * one loaded sprite set. FromBundle reads the set's name, loads the set from the bundle and hands
 * it to FromPrefab, which checks each animation entry before using it. The first entry that fails
 * a check ends the load with a null result and a message that starts with the prefab's name.
 */
#include "presentation/FrameAnimLoader.h"

#include <nlohmann/json.hpp>

namespace Engine {
namespace {

using Json = nlohmann::json;

constexpr const char* kComponent = "FrameAnimComponent";

// Returning null here lets a caller store the message and leave in one statement; a caller that
// passed no error pointer gets only the null.
std::unique_ptr<FrameAnimComponent> Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return nullptr;
}

// The component's properties, or a discarded value when they are not a JSON object.
Json Properties(const Host::Prefab& prefab) {
    for (const Host::PrefabComponent& c : prefab.root().components) {
        if (c.type != kComponent) continue;
        // With exceptions switched off, malformed text comes back as a discarded value, so bad
        // JSON and JSON that is not an object look the same to callers. The first matching
        // component decides, even if another follows it.
        Json j = Json::parse(c.properties, nullptr, false);
        return j.is_object() ? j : Json(Json::value_t::discarded);
    }
    return Json(Json::value_t::discarded);
}

}  // namespace

std::string FrameAnimLoader::AtlasName(const Host::Prefab& prefab) {
    const Json j = Properties(prefab);
    if (j.is_discarded() || !j.contains("atlas") || !j["atlas"].is_string()) return {};
    return j["atlas"].get<std::string>();
}

std::unique_ptr<FrameAnimComponent> FrameAnimLoader::FromPrefab(const Host::Prefab& prefab,
                                                                const std::shared_ptr<const Host::SpriteSet>& atlas,
                                                                std::string* error) {
    const std::string& model = prefab.name();
    if (!atlas) return Fail(error, model + ": no atlas");
    const Json j = Properties(prefab);
    if (j.is_discarded()) return Fail(error, model + ": no " + kComponent);
    if (!j.contains("anims") || !j["anims"].is_array() || j["anims"].empty())
        return Fail(error, model + ": " + kComponent + " without animations");
    // A set without a texture gives null here, and then each frame fails the texture check below,
    // so such a set never yields a component.
    const std::shared_ptr<const Host::Texture2D>& texture = atlas->texture() ? atlas->texture()->texture() : nullptr;
    auto component = std::make_unique<FrameAnimComponent>();
    for (const Json& a : j["anims"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("frames") ||
            !a["frames"].is_array())
            return Fail(error, model + ": an animation without a name or frames");
        AnimStruct anim;
        anim.name = a["name"].get<std::string>();
        if (a.contains("loop")) {
            if (!a["loop"].is_boolean()) return Fail(error, model + "/" + anim.name + ": loop is not a bool");
            anim.loop = a["loop"].get<bool>();
        }
        // Without this key the struct's default of 0.033 seconds stays; zero is refused along with
        // negative values.
        if (a.contains("interval")) {
            if (!a["interval"].is_number() || !(a["interval"].get<double>() > 0))
                return Fail(error, model + "/" + anim.name + ": interval is not a positive number");
            anim.interval = a["interval"].get<float>();
        }
        for (const Json& f : a["frames"]) {
            if (!f.is_string()) return Fail(error, model + "/" + anim.name + ": a frame is not a sprite name");
            const Host::Sprite* sprite = atlas->Find(f.get<std::string>());
            if (!sprite) return Fail(error, model + "/" + anim.name + ": no sprite " + f.get<std::string>());
            // Every frame of a model is cut from one texture: the renderer keys its units on it.
            if (!sprite->texture || sprite->texture != texture)
                return Fail(error, model + "/" + anim.name + ": sprite " + sprite->name + " has no texture of the set");
            // This uses shared_ptr's aliasing constructor: the pointer refers to the sprite but
            // counts as an owner of the whole set, so the sprite stays valid after the caller
            // drops the atlas.
            anim.keyframes.emplace_back(atlas, sprite);
        }
        component->anims.push_back(std::move(anim));
    }
    // The renderer takes the first frame of the first animation as the model's atlas.
    if (component->anims.front().keyframes.empty()) return Fail(error, model + ": the first animation has no frames");
    return component;
}

std::unique_ptr<FrameAnimComponent> FrameAnimLoader::FromBundle(const Host::Prefab& prefab, Host::AssetBundle& bundle,
                                                                std::string* error) {
    const std::string name = AtlasName(prefab);
    if (name.empty()) return Fail(error, prefab.name() + ": " + kComponent + " names no atlas");
    auto atlas = bundle.LoadAsset<Host::SpriteSet>(name);
    if (!atlas) return Fail(error, prefab.name() + ": no sprite set " + name + " in its bundle");
    return FromPrefab(prefab, atlas, error);
}

}  // namespace Engine
