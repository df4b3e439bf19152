/*
 * Gathers a frame's quads into per-texture batches whose order is the drawing order. The caller
 * begins an object, adds its quads, and clears the list before the next frame; AddQuad clips,
 * picks the batch, then appends four vertices. The current object's id and box and a cached batch
 * index carry over between quads.
 */
#include "gui/DrawList.h"

namespace Gui {

void DrawList::Clear() {
    hosted.clear();
    // Vertex and object lists are emptied but keep their capacity, while the texture reference is
    // let go so an idle batch does not hold a texture.
    for (std::size_t i = 0; i < used_; ++i) {
        batches_[i].vertices.clear();
        batches_[i].objects.clear();
        batches_[i].texture.reset();
        batches_[i].lastObject = 0;
    }
    used_ = 0;
    cachedTexture_ = nullptr;
}

std::size_t DrawList::quadCount() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < used_; ++i) n += batches_[i].vertices.size() / 4;
    return n;
}

void DrawList::AddQuad(const std::shared_ptr<const Host::Texture2D>& texture, Rect rect, Rect uv, Rgba color,
                       const Rect* clip) {
    if (!texture || rect.w <= 0 || rect.h <= 0 || color.a == 0) return;
    if (clip) {
        const Rect cut = rect.Intersect(*clip);
        if (cut.w <= 0 || cut.h <= 0) return;
        // uv v runs up while y runs down.
        const float u0 = uv.x + (cut.x - rect.x) / rect.w * uv.w;
        // A rect 100 wide cut to 25..75 keeps u from a quarter to three quarters of uv.w.
        const float u1 = uv.x + (cut.x + cut.w - rect.x) / rect.w * uv.w;
        const float vTop = uv.y + uv.h - (cut.y - rect.y) / rect.h * uv.h;
        const float vBottom = uv.y + uv.h - (cut.y + cut.h - rect.y) / rect.h * uv.h;
        uv = {u0, vBottom, u1 - u0, vTop - vBottom};
        rect = cut;
    }
    // The latest batch of this texture, unless a later batch holds an object over this one.
    Batch* target = nullptr;
    if (cachedTexture_ == texture.get() && cachedIndex_ < used_) target = &batches_[cachedIndex_];
    for (std::size_t i = used_; !target && i-- > 0;) {
        Batch& b = batches_[i];
        if (b.texture == texture) {
            target = &b;
            break;
        }
        // A batch of another texture may be passed over only if none of its boxes meets this
        // object. The object's own earlier box counts too, which keeps its quads in order.
        bool covered = false;
        for (const Rect& o : b.objects)
            if (o.Overlaps(objectBox_)) {
                covered = true;
                break;
            }
        if (covered) break;
    }
    if (!target) {
        if (used_ == batches_.size()) batches_.emplace_back();
        target = &batches_[used_++];
        target->texture = texture;
    }
    cachedTexture_ = texture.get();
    // An index, since emplace_back may move the batches.
    cachedIndex_ = static_cast<std::size_t>(target - batches_.data());
    if (target->lastObject != objectId_) {
        target->objects.push_back(objectBox_);
        target->lastObject = objectId_;
    }
    const Host::Color32 c{color.r, color.g, color.b, color.a};
    const float l = rect.x, t = rect.y, r = rect.x + rect.w, btm = rect.y + rect.h;
    target->vertices.push_back({{l, t, 0}, c, {uv.x, uv.y + uv.h}});
    target->vertices.push_back({{r, t, 0}, c, {uv.x + uv.w, uv.y + uv.h}});
    target->vertices.push_back({{r, btm, 0}, c, {uv.x + uv.w, uv.y}});
    target->vertices.push_back({{l, btm, 0}, c, {uv.x, uv.y}});
}

}  // namespace Gui
