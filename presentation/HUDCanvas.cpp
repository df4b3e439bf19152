/*
 * Turns the state of one HUD element into quads and keeps its share of the canvas mesh current.
 * Each element holds its own vertex, colour and coordinate arrays; the setters recompute them at
 * once, but pass them to the canvas only after CalcTriangles has given the element its offset. A
 * content change goes through UpdateMeshInfo, which stops patching and asks for a rebuild. The
 * renderer uploads the canvas's patched array just before it draws.
 */
#include "presentation/HUDCanvas.h"

#include <algorithm>

namespace Engine {

// The rect is divided by the texture size: x 50 and width 100 in a texture 200 wide give u from
// 0.25 to 0.75. Without a texture of positive size the whole 0 to 1 range is returned.
std::array<Host::Vector2, 4> HudSpriteUv(const Host::Sprite& sprite) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (sprite.texture && sprite.texture->width() > 0 && sprite.texture->height() > 0) {
        const float w = static_cast<float>(sprite.texture->width());
        const float h = static_cast<float>(sprite.texture->height());
        u0 = static_cast<float>(sprite.rect.x) / w;
        v0 = static_cast<float>(sprite.rect.y) / h;
        u1 = static_cast<float>(sprite.rect.x + sprite.rect.width) / w;
        v1 = static_cast<float>(sprite.rect.y + sprite.rect.height) / h;
    }
    return {Host::Vector2{u0, v1}, Host::Vector2{u1, v1}, Host::Vector2{u0, v0}, Host::Vector2{u1, v0}};
}

void BaseHUDGraphic::Start() {
    // Fields are set directly, not through the setters, so a reused element touches nothing at its
    // old place in the mesh.
    isInitMesh = false;
    color = {1, 1, 1, 1};
    scale = 1.0f;
    alpha = 1.0f;
    enable = true;
    position = {0, 0, 0};
    isDestroy = false;
    drawCount = 0;
    graphicWidth = 0.0f;
    vertices.clear();
    colors.clear();
    uvs.clear();
    triangles.clear();
}

void BaseHUDGraphic::OnDestroy() {
    if (enable) {
        // Disabling collapses the quads to zero size, which hides the element while its slice
        // stays in the mesh.
        enable = false;
        UpdateVertices();
    }
    isDestroy = true;
}

void BaseHUDGraphic::CalcTriangles(int at) {
    offset = at;
    triangles.resize(static_cast<std::size_t>(drawCount) * 6);
    for (int q = 0; q < drawCount; ++q) {
        const auto o = static_cast<std::uint32_t>(at + 4 * q);
        std::uint32_t* t = &triangles[static_cast<std::size_t>(q) * 6];
        // Two triangles over corners 0-2-1 and 1-2-3: with `at` 8 the first quad gives 8, 10, 9,
        // 9, 10, 11.
        t[0] = o, t[1] = o + 2, t[2] = o + 1, t[3] = o + 1, t[4] = o + 2, t[5] = o + 3;
    }
    isInitMesh = true;
}

void BaseHUDGraphic::SetPosition(const Host::Vector3& value) {
    if (value.x == position.x && value.y == position.y && value.z == position.z) return;
    position = value;
    UpdateVertices();
}

void BaseHUDGraphic::SetScale(float value) {
    value = std::max(value, 0.0f);
    if (value == scale) return;
    scale = value;
    // The width must be renewed first, as the left edge is worked out from it.
    graphicWidth = CalcGraphicWidth();
    UpdateVertices();
}

void BaseHUDGraphic::SetAlpha(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == alpha) return;
    alpha = value;
    UpdateColors();
}

void BaseHUDGraphic::SetColor(const Host::Color& value) {
    if (value == color) return;
    color = value;
    UpdateColors();
}

void BaseHUDGraphic::SetEnable(bool value) {
    if (value == enable) return;
    enable = value;
    UpdateVertices();
}

float BaseHUDGraphic::SpriteWidth(const Host::Sprite* sprite) const {
    return sprite ? static_cast<float>(sprite->rect.width) / PixelsUnit * scale : 0.0f;
}

float BaseHUDGraphic::CalcCenterPosX(int /*quad*/) const { return position.x - graphicWidth / 2; }

void BaseHUDGraphic::CalcVertices() {
    for (int q = 0; q < drawCount; ++q) {
        const Host::Sprite* s = GetSprite(q);
        // A sprite 50 pixels wide at scale 2 is 1 unit wide. Disabled or spriteless quads get no
        // area but keep their corners, so the quad count, and with it the mesh layout, holds.
        const float w = enable && s ? static_cast<float>(s->rect.width) / PixelsUnit * scale : 0.0f;
        const float h = enable && s ? static_cast<float>(s->rect.height) / PixelsUnit * scale : 0.0f;
        const float x0 = CalcCenterPosX(q);
        const float y0 = position.y;
        Host::Vector3* v = &vertices[static_cast<std::size_t>(q) * 4];
        v[0] = {x0, y0, 0}, v[1] = {x0 + w, y0, 0}, v[2] = {x0, y0 + h, 0}, v[3] = {x0 + w, y0 + h, 0};
    }
}

void BaseHUDGraphic::UpdateVertices() {
    // CalcVertices writes by index, so the array must already have four corners per quad.
    if (vertices.size() != static_cast<std::size_t>(drawCount) * 4) return;
    CalcVertices();
    if (isInitMesh && context) context->UpdateVertices(*this);
}

void BaseHUDGraphic::UpdateColors() {
    if (colors.size() != static_cast<std::size_t>(drawCount) * 4) return;
    for (int q = 0; q < drawCount; ++q) {
        // A quad that refuses the tint stays white and follows only the element's alpha, not
        // color.a.
        const Host::Color c =
            IsDrawColor(q) ? Host::Color{color.r, color.g, color.b, color.a * alpha} : Host::Color{1, 1, 1, alpha};
        std::fill_n(colors.begin() + q * 4, 4, c);
    }
    if (isInitMesh && context) context->UpdateColor(*this);
}

void BaseHUDGraphic::WriteUv(int quad, const Host::Sprite* sprite) {
    Host::Vector2* uv = &uvs[static_cast<std::size_t>(quad) * 4];
    if (!sprite) {
        std::fill_n(uv, 4, Host::Vector2{0, 0});
        return;
    }
    const auto s = HudSpriteUv(*sprite);
    uv[0] = s[2], uv[1] = s[3], uv[2] = s[0], uv[3] = s[1];
}

void BaseHUDGraphic::PatchUv() {
    if (isInitMesh && context) context->UpdateUv(*this);
}

void BaseHUDGraphic::UpdateMeshInfo() {
    // New content may have another quad count: nothing is patched at the old place until the
    // canvas lays the element again at its rebuild.
    isInitMesh = false;
    // The count sizes the arrays and the width centres the quads, so both come before
    // UpdateVertices.
    drawCount = SetDrawCount();
    graphicWidth = CalcGraphicWidth();
    const auto corners = static_cast<std::size_t>(drawCount) * 4;
    vertices.assign(corners, {});
    colors.assign(corners, {});
    uvs.assign(corners, {});
    UpdateVertices();
    UpdateColors();
    for (int q = 0; q < drawCount; ++q) WriteUv(q, GetSprite(q));
    PatchUv();
    if (context) context->RefreshRender();
}

void HUDCanvasRenderer::Flush() {
    if (!mesh || !pending || !dirty || !*dirty) return;
    // Only an array of the mesh's own vertex count is uploaded; the flag is cleared either way.
    if (pending->size() == mesh->vertices().size()) mesh->SetVertices(*pending);
    *dirty = false;
}

bool HUDCanvasRenderer::GetDrawable(Host::Drawable& out) {
    Flush();
    if (!mesh || !sharedMaterial || mesh->subMeshCount() == 0 || mesh->indices().empty()) return false;
    out.mesh = mesh.get();
    out.subMesh = 0;
    out.material = sharedMaterial.get();
    out.matrix = LocalToWorld(*transform());
    return true;
}

}  // namespace Engine
