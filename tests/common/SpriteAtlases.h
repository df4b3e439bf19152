#pragma once
// In-memory sprite art for the sprite renderer's tests and benches: solid or striped RGBA8 atlases,
// quad and n-corner key-frame sprites, models of named animations, and a resource manager that
// hands out the ground-shadow material. No test framework here, so benches include it too.
#include "app/ResourceManager.h"
#include "host/Asset.h"
#include "host/Material.h"
#include "host/Sprite.h"
#include "host/Texture.h"
#include "presentation/FrameAnimComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Testing {

inline std::shared_ptr<Host::Texture2D> MakeAtlas(int width, int height, Host::Color32 fill = {255, 255, 255, 255}) {
    auto atlas = std::make_shared<Host::Texture2D>(width, height);
    atlas->filterMode = Host::FilterMode::Point;
    std::vector<Host::Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    atlas->SetPixels32(pixels);
    return atlas;
}

// Local rectangle [x0, x1] x [y0, y1] showing the atlas's texture rectangle [u0, u1] x [v0, v1]:
// 4 vertices, 6 corners.
inline std::shared_ptr<Host::Sprite> QuadSprite(std::shared_ptr<const Host::Texture2D> atlas, float x0, float y0,
                                                float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 1,
                                                float v1 = 1) {
    auto s = std::make_shared<Host::Sprite>();
    s->name = "quad";
    s->texture = std::move(atlas);
    s->vertices = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    s->uv = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    s->triangles = {0, 1, 2, 0, 2, 3};
    return s;
}

// A sprite with `corners` triangle corners (a fan over a small square; corners beyond the square's
// two triangles repeat them). Vertex k sits at (k, k / 2), so texels tell which corner they hold.
inline std::shared_ptr<Host::Sprite> CornerSprite(std::shared_ptr<const Host::Texture2D> atlas, int corners,
                                                  int vertices = 4) {
    auto s = std::make_shared<Host::Sprite>();
    s->name = "corners";
    s->texture = std::move(atlas);
    for (int k = 0; k < vertices; ++k) {
        s->vertices.push_back({static_cast<float>(k), static_cast<float>(k) / 2});
        s->uv.push_back({static_cast<float>(k) / 10, 0.5f});
    }
    for (int k = 0; k < corners; ++k) s->triangles.push_back(static_cast<std::uint16_t>(k % vertices));
    return s;
}

inline Engine::AnimStruct Anim(std::string name, std::vector<std::shared_ptr<const Host::Sprite>> frames,
                               bool loop = false, float interval = 0.033f) {
    Engine::AnimStruct a;
    a.name = std::move(name);
    a.loop = loop;
    a.interval = interval;
    a.keyframes = std::move(frames);
    return a;
}

// A model whose animations each repeat one quad sprite `frames` times.
inline std::unique_ptr<Engine::FrameAnimComponent> QuadModel(std::shared_ptr<const Host::Texture2D> atlas,
                                                             const std::vector<std::string>& names, int frames = 4,
                                                             bool loop = true) {
    auto model = std::make_unique<Engine::FrameAnimComponent>();
    for (const std::string& name : names) {
        std::vector<std::shared_ptr<const Host::Sprite>> keys;
        for (int f = 0; f < frames; ++f) keys.push_back(QuadSprite(atlas, -0.5f, 0, 0.5f, 1));
        model->anims.push_back(Anim(name, std::move(keys), loop));
    }
    return model;
}

// Hands out "common/commonshadow" (black at half alpha, blended) and nothing else; publishes itself
// as the resource manager while it lives.
class ShadowResources : public Engine::ResourceManager {
public:
    explicit ShadowResources(bool withShadow = true) : withShadow_(withShadow) { Init(); }
    Host::Object* SyncLoadModel(std::type_index assetClass, const std::string& name) override {
        if (!withShadow_ || name != "common/commonshadow" || assetClass != std::type_index(typeid(Host::MaterialAsset)))
            return nullptr;
        if (!asset_) {
            asset_ = std::make_unique<Host::MaterialAsset>(
                "common/commonshadow", "common/commonshadow", 3000, Host::BlendMode::Alpha,
                std::vector<std::pair<std::string, Host::MaterialAsset::Value>>{
                    {"_Color", Host::Vector4(0, 0, 0, 0.5f)}});
        }
        return asset_.get();
    }

private:
    bool withShadow_;
    std::unique_ptr<Host::MaterialAsset> asset_;
};

}  // namespace Testing
