#pragma once
// What a scene object shows: a mesh with a material, or a sprite (a texture on a quad). Enabled
// renderers of active objects are drawn by the cameras that see their object's layer, ordered as
// the device's frame order says (render queue, then sorting order).
#include "host/Behaviour.h"
#include "host/Device.h"
#include "host/Material.h"
#include "host/MaterialPropertyBlock.h"
#include "host/Mesh.h"
#include "host/Sprite.h"
#include "host/Texture.h"

#include <memory>
#include <vector>

namespace Host {

class Renderer : public Behaviour {
public:
    int sortingOrder = 0;
    std::shared_ptr<Material> sharedMaterial;
    // Per-renderer values drawn over the material's; its arrays need at least one element.
    MaterialPropertyBlock propertyBlock;

    // The object's transform through every parent, as a matrix.
    static Matrix4x4 LocalToWorld(const Transform& transform);
    // The drawables of every enabled renderer of an active object of the current scene.
    static void CollectScene(std::vector<Drawable>& out);
    // This renderer's drawable with its layer and sorting; false when it is off or has nothing to draw.
    bool Collect(Drawable& out);
    // Collects the scene and draws it with those cameras.
    static void RenderScene(Device& device, std::span<const RenderCamera* const> cameras);
    // Collects the scene and draws it with the scene's active cameras.
    static void RenderScene(Device& device);

protected:
    // False when there is nothing to draw.
    virtual bool GetDrawable(Drawable& out) = 0;
};

class MeshRenderer final : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    int subMesh = 0;

protected:
    bool GetDrawable(Drawable& out) override;
};

// A texture drawn on a quad of its size in pixels / pixelsPerUnit world units, centred on the
// object, tinted by `color`; alpha blended in the transparent queue. With `atlasSprite` set, that cut of
// its atlas is drawn instead, its mesh about its pivot in world units.
class SpriteRenderer final : public Renderer {
public:
    SpriteRenderer();

    std::shared_ptr<const Texture2D> sprite;
    // Keeps its sprite set alive (an aliasing pointer into the set).
    std::shared_ptr<const Sprite> atlasSprite;
    Color color{1, 1, 1, 1};
    float pixelsPerUnit = 100.0f;

protected:
    bool GetDrawable(Drawable& out) override;

private:
    void Bind(const std::shared_ptr<const Texture2D>& texture);

    std::shared_ptr<const Texture2D> boundSprite_;
    Mesh atlasMesh_;
    std::shared_ptr<const Sprite> meshSprite_;  // the cut atlasMesh_ holds
};

}  // namespace Host
