/*
 * Gathers what the scene's renderers show and hands it to the device in one call. RenderScene
 * fills a list through CollectScene, which asks each renderer's Collect, which in turn asks the
 * subclass's GetDrawable. A Drawable carries raw pointers to meshes, materials and property blocks
 * that the renderers own or share, so those must stay alive and in place until RenderFrame
 * returns.
 */
#include "host/Renderer.h"

#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Transform.h"

namespace Host {
namespace {

// A unit quad centred on the origin, built on first use and shared by every plain sprite; the
// matrix gives it its size. Both triangles wind clockwise as seen looking along +z.
const Mesh& SpriteQuad() {
    static const Mesh quad = [] {
        Mesh m;
        const Color32 white{255, 255, 255, 255};
        const Vertex v[] = {{{-0.5f, -0.5f, 0}, white, {0, 0}},
                            {{-0.5f, 0.5f, 0}, white, {0, 1}},
                            {{0.5f, 0.5f, 0}, white, {1, 1}},
                            {{0.5f, -0.5f, 0}, white, {1, 0}}};
        const std::uint16_t i[] = {0, 1, 2, 0, 2, 3};
        m.SetVertices(v);
        m.SetIndices(i);
        return m;
    }();
    return quad;
}

}  // namespace

Matrix4x4 Renderer::LocalToWorld(const Transform& transform) {
    // Each parent's matrix goes on the left, so a vertex passes through the object's own transform
    // first and the root's last.
    Matrix4x4 m = Matrix4x4::TRS(transform.localPosition(), transform.localRotation(), transform.localScale());
    for (const Transform* p = transform.parent(); p; p = p->parent())
        m = Matrix4x4::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

void Renderer::CollectScene(std::vector<Drawable>& out) {
    Scene::Current().ForEachBehaviour([&out](Behaviour& b) {
        auto* renderer = dynamic_cast<Renderer*>(&b);
        Drawable d;
        if (renderer && renderer->Collect(d)) out.push_back(d);
    });
}

bool Renderer::Collect(Drawable& out) {
    if (!isActiveAndEnabled()) return false;
    // Filled locally, so `out` is untouched when there is nothing to draw.
    Drawable d;
    if (!GetDrawable(d)) return false;
    d.layer = gameObject()->layer();
    d.sortingOrder = sortingOrder;
    // Must come after GetDrawable, since a sprite writes its tint into the block there; tested
    // earlier, a first draw would find the block empty.
    d.properties = propertyBlock.isEmpty() ? nullptr : &propertyBlock;
    out = d;
    return true;
}

void Renderer::RenderScene(Device& device, std::span<const RenderCamera* const> cameras) {
    std::vector<Drawable> drawables;
    CollectScene(drawables);
    device.RenderFrame(cameras, drawables);
}

void Renderer::RenderScene(Device& device) {
    std::vector<const RenderCamera*> cameras;
    Camera::CollectRenderCameras(cameras);
    RenderScene(device, cameras);
}

bool MeshRenderer::GetDrawable(Drawable& out) {
    if (!mesh || !sharedMaterial || subMesh < 0 || subMesh >= mesh->subMeshCount()) return false;
    out.mesh = mesh.get();
    out.subMesh = subMesh;
    out.material = sharedMaterial.get();
    out.matrix = LocalToWorld(*transform());
    return true;
}

SpriteRenderer::SpriteRenderer() {
    // Each sprite renderer starts with a material of its own, because Bind writes the texture into
    // it; sharing one would give all its users the last texture bound.
    sharedMaterial = std::make_shared<Material>("Host/Unlit");
    sharedMaterial->renderQueue = RenderQueue::Transparent;
    sharedMaterial->blendMode = BlendMode::Alpha;
    sharedMaterial->SetColor("_Color", {1, 1, 1, 1});
}

void SpriteRenderer::Bind(const std::shared_ptr<const Texture2D>& texture) {
    // Holding the bound texture keeps its address from being reused, so equal pointers do mean the
    // same texture.
    if (boundSprite_ == texture) return;
    sharedMaterial->SetTexture("_MainTex", texture);
    sharedMaterial->SetFloat("_UseTexture", 1.0f);
    boundSprite_ = texture;
}

bool SpriteRenderer::GetDrawable(Drawable& out) {
    if (!sharedMaterial) return false;
    if (atlasSprite) {
        const Sprite& cut = *atlasSprite;
        // Positions and uvs are paired by index below, so their counts must match.
        if (!cut.texture || cut.vertices.empty() || cut.vertices.size() != cut.uv.size() || cut.triangles.empty())
            return false;
        // The mesh is rebuilt only when another cut is set, not on every draw.
        if (meshSprite_ != atlasSprite) {
            std::vector<Vertex> vertices;
            vertices.reserve(cut.vertices.size());
            for (std::size_t i = 0; i < cut.vertices.size(); ++i)
                vertices.push_back({{cut.vertices[i].x, cut.vertices[i].y, 0}, {255, 255, 255, 255}, cut.uv[i]});
            atlasMesh_.Clear();
            atlasMesh_.SetVertices(vertices);
            atlasMesh_.SetIndices(cut.triangles);
            meshSprite_ = atlasSprite;
        }
        Bind(cut.texture);
        propertyBlock.SetVectorArray("_color", {Vector4(color)});
        out.mesh = &atlasMesh_;
        out.subMesh = 0;
        out.material = sharedMaterial.get();
        out.matrix = LocalToWorld(*transform());
        return true;
    }
    if (!sprite || pixelsPerUnit <= 0) return false;
    Bind(sprite);
    propertyBlock.SetVectorArray("_color", {Vector4(color)});
    out.mesh = &SpriteQuad();
    out.subMesh = 0;
    out.material = sharedMaterial.get();
    // A 200 x 50 texture at 100 pixels per unit becomes 2 x 0.5 world units.
    const Vector3 size{static_cast<float>(sprite->width()) / pixelsPerUnit,
                       static_cast<float>(sprite->height()) / pixelsPerUnit, 1};
    // The size sits rightmost, so the quad is stretched along its own axes before the object's
    // rotation applies.
    out.matrix = LocalToWorld(*transform()) * Matrix4x4::TRS({}, Quaternion::identity(), size);
    return true;
}

}  // namespace Host
