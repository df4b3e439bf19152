#pragma once
// A frame's quads, batched by texture. A quad joins the latest batch of its texture unless an
// object drawn after that batch, with another texture, overlaps it: then it starts a new batch, so
// what is drawn later still covers what is drawn earlier. A screen of buttons with their titles
// therefore takes one draw per texture.
#include "gui/Types.h"
#include "host/Mesh.h"
#include "host/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gui {

struct Batch {
    std::shared_ptr<const Host::Texture2D> texture;
    std::vector<Host::Vertex> vertices;  // four per quad, in root units
    std::vector<Rect> objects;           // the boxes of the objects drawn into it
    std::uint64_t lastObject = 0;
};

class GoWrapper;

// A scene object hosted by a graph shown this frame: the graph's top left in root units and its
// scale to root units.
struct HostedDraw {
    const GoWrapper* wrapper = nullptr;
    Vec2 origin;
    float scaleX = 1.0f, scaleY = 1.0f;
};

struct DrawList {
    // Starts an object: its id and box in root units; its quads follow.
    void BeginObject(std::uint64_t id, const Rect& box) { objectId_ = id, objectBox_ = box, cachedTexture_ = nullptr; }
    // A quad in root units; cut to `clip` when given (the texture coordinates follow the cut).
    void AddQuad(const std::shared_ptr<const Host::Texture2D>& texture, Rect rect, Rect uv, Rgba color,
                 const Rect* clip);
    void Clear();
    std::vector<Batch>& batches() { return batches_; }
    const std::vector<Batch>& batches() const { return batches_; }
    std::size_t batchCount() const { return used_; }
    std::size_t quadCount() const;
    // Hosted objects in drawing order; drawn after every batch.
    std::vector<HostedDraw> hosted;

private:
    std::vector<Batch> batches_;  // the first used_ are this frame's; the rest keep their storage
    std::size_t used_ = 0;
    std::uint64_t objectId_ = 0;
    Rect objectBox_;
    // The batch the current object's last quad went to: its other quads of that texture follow it.
    const Host::Texture2D* cachedTexture_ = nullptr;
    std::size_t cachedIndex_ = 0;
};

}  // namespace Gui
