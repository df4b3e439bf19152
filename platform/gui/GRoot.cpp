/*
 * Maps window pixels to the design's units, turns pointer events into presses, clicks and list
 * scrolling, and draws the widget tree once a frame. Pointer events go through a hit test to a
 * press record kept per pointer id until release or cancel. Rendering first collects the tree into
 * one draw list, then draws its batches, then the hosted scene objects over them. Both paths share
 * the scale and offsets derived from the window size, so what is drawn and what is touched stay
 * aligned. The popup and modal layers stand outside the root's own children and come after them in
 * drawing, before them in hit testing.
 */
#include "gui/GRoot.h"

#include "gui/GoWrapper.h"
#include "gui/UIPackage.h"
#include "host/Debug.h"
#include "host/Device.h"
#include "host/Material.h"
#include "host/Mesh.h"
#include "host/RenderCamera.h"
#include "host/ShaderLibrary.h"
#include "host/WindowEvent.h"

#include <algorithm>
#include <cmath>

namespace Gui {

namespace {
constexpr const char* kShader = "Gui/Sprite";
// Only vertical travel counts, and only for a press that began inside a list. The test is strict:
// exactly 12 units is still a click.
constexpr float kDragThreshold = 12.0f;  // root units a press moves before it is a drag

// Runs on every Render and returns early once the name exists. Vertices arrive already in root
// units, so the shader applies only the view-projection.
void RegisterShader() {
    if (Host::ShaderLibrary::Exists(kShader)) return;
    Host::ShaderLibrary::Register({kShader,
                                   R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV;
uniform mat4 _ViewProj;
out vec2 uv;
out vec4 tint;
void main() {
    gl_Position = _ViewProj * vec4(inPosition, 1.0);
    uv = inUV;
    tint = inColor;
}
)",
                                   R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    fragColor = tint * texture(_MainTex, uv);
}
)"});
}
}  // namespace

GRoot& GRoot::inst() {
    static GRoot* root = new GRoot();  // lives to the end: widgets refer to it while they die
    return *root;
}

// The layers get their parent pointer set directly instead of being added as children. Walks up
// the parents reach the root, yet RemoveChildren on the root never destroys the layers.
GRoot::GRoot() : popups_(std::make_unique<GComponent>()), modalLayer_(std::make_unique<GComponent>()) {
    name = "GRoot";
    w_ = UIConfig::designWidth, h_ = UIConfig::designHeight;
    popups_->name = "Popups", modalLayer_->name = "Modal";
    popups_->parent_ = this, modalLayer_->parent_ = this;
    popups_->w_ = modalLayer_->w_ = w_;
    popups_->h_ = modalLayer_->h_ = h_;
    // Gives a usable scale before the first resize event or frame, since WindowToRoot divides by
    // it.
    SetWindowSize(1080, 1920);
}

GRoot::~GRoot() = default;

// One scale for both axes, the smaller of the two ratios, with the leftover split evenly as
// margins. If the design were 1000 x 2000, a 1500 x 2000 window would give min(1.5, 1) = 1, offX_
// 250 and offY_ 0. Clamping the size to 1 keeps the scale from becoming zero.
void GRoot::SetWindowSize(int width, int height) {
    windowW_ = std::max(1, width), windowH_ = std::max(1, height);
    scale_ = std::min(windowW_ / UIConfig::designWidth, windowH_ / UIConfig::designHeight);
    offX_ = (windowW_ - UIConfig::designWidth * scale_) / 2;
    offY_ = (windowH_ - UIConfig::designHeight * scale_) / 2;
}

// Window points here have y down from the top. With scale 2 and offX_ 100, window x 300 is root x
// 100; a point in the left margin comes out negative.
Vec2 GRoot::WindowToRoot(Vec2 p) const { return {(p.x - offX_) / scale_, (p.y - offY_) / scale_}; }
Vec2 GRoot::RootToWindow(Vec2 p) const { return {p.x * scale_ + offX_, p.y * scale_ + offY_}; }

void GRoot::ShowPopup(GObject& popup) { popups_->AddChild(popup); }
// An object under any other parent is left where it is. A hidden popup stays alive, so it can be
// shown again.
void GRoot::HidePopup(GObject& popup) {
    if (popup.parent() == popups_.get()) popups_->RemoveChild(popup);
}

void GRoot::ShowModalWait() {
    if (modal_) return;
    GObject* wait = UIPackage::CreateObjectFromURL(UIConfig::globalModalWaiting);
    if (!wait) return;
    // Done while the object still has no parent, so it takes the root's size.
    wait->MakeFullScreen();
    modalLayer_->AddChild(*wait);
    // A borrowed pointer, as the modal layer owns the object. It is set only on success, so a
    // failed creation is tried again at the next call.
    modal_ = wait;
}

void GRoot::CloseModalWait() {
    if (!modal_) return;
    GObject* wait = modal_;
    // Cleared before disposal, so code run by the dispose hook already sees no wait showing.
    modal_ = nullptr;
    wait->Dispose();
}

// Presses and modal_ hold plain pointers into the tree, so they are dropped before the widgets are
// destroyed. The two layers themselves survive, empty.
void GRoot::Reset() {
    presses_.clear();
    modal_ = nullptr;
    modalLayer_->RemoveChildren();
    popups_->RemoveChildren();
    RemoveChildren();
    Objects::Clear();
}

// Depth first, last child first, so the topmost and deepest widget wins. A hidden or untouchable
// widget shuts out its whole subtree, while a child reaching outside an unclipped component can
// still be hit.
GObject* GRoot::HitIn(const GObject& o, Vec2 root) const {
    if (!o.visible || !o.shownByGear() || !o.touchable) return nullptr;
    const bool inside = o.GlobalRect().Contains(root);
    if (const GComponent* c = const_cast<GObject&>(o).asComponent()) {
        if (c->clip && !inside) return nullptr;
        for (auto it = c->children_.rbegin(); it != c->children_.rend(); ++it)
            if (GObject* hit = HitIn(**it, root)) return hit;
        // Buttons and lists take touches on their whole box; plain components only through children.
        if (inside && (o.kind() == ObjectKind::Button || o.kind() == ObjectKind::List || o.onClick))
            return const_cast<GObject*>(&o);
        // Null lets the caller go on to the siblings underneath.
        return nullptr;
    }
    if (!inside) return nullptr;
    // A fully transparent graph without a handler lets the press through.
    if (o.kind() == ObjectKind::Graph && static_cast<const GGraph&>(o).fill.a == 0 && !o.onClick) return nullptr;
    return const_cast<GObject*>(&o);
}

// The layers are plain components, so where none of their children is hit the search falls through
// to what lies below.
GObject* GRoot::HitTest(Vec2 root) const {
    if (GObject* hit = HitIn(*modalLayer_, root)) return hit;
    if (GObject* hit = HitIn(*popups_, root)) return hit;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (GObject* hit = HitIn(**it, root)) return hit;
    return nullptr;
}

// Takes y up from the bottom: in a window 1920 high, y 1900 is 20 pixels below the top.
bool GRoot::IsPointerOverUI(float x, float y) const {
    return HitTest(WindowToRoot({x, static_cast<float>(windowH_) - y})) != nullptr;
}

void GRoot::HandleEvent(const Host::WindowEvent& e) {
    const Vec2 root = WindowToRoot({e.x, static_cast<float>(windowH_) - e.y});
    switch (e.type) {
        case Host::WindowEventType::Resize: SetWindowSize(e.width, e.height); break;
        case Host::WindowEventType::PointerDown: PointerDown(e.pointerId, root); break;
        case Host::WindowEventType::PointerMove: PointerMove(e.pointerId, root); break;
        case Host::WindowEventType::PointerUp: PointerUp(e.pointerId, root); break;
        case Host::WindowEventType::Quit:
        // Ends every press without a click.
        case Host::WindowEventType::PointerCancel: CancelPointers(); break;
        case Host::WindowEventType::KeyDown:
        case Host::WindowEventType::KeyUp:
        case Host::WindowEventType::Text: break;  // the UI takes no keyboard input
    }
}

void GRoot::PointerDown(int id, Vec2 root) {
    // A second press under the same id would overwrite the record and leave the earlier button
    // drawn as pressed.
    if (auto old = presses_.find(id); old != presses_.end()) ReleasePress(old->second);
    Press p;
    p.start = root;
    // Walks up from the hit widget, taking the nearest clickable one and the nearest list
    // separately. A disabled button is not clickable, so its press passes to an ancestor. Ids are
    // kept beside the pointers because either widget may be gone by the next event.
    for (GObject* o = HitTest(root); o; o = o->parent()) {
        if (!p.target && o->clickable()) p.target = o, p.targetId = o->id();
        if (!p.list && o->kind() == ObjectKind::List) p.list = static_cast<GList*>(o), p.listId = o->id();
    }
    if (p.list) p.startScroll = p.list->scrollPos();
    if (p.target && p.target->kind() == ObjectKind::Button) static_cast<GButton*>(p.target)->SetPressed(true);
    presses_[id] = p;
}

void GRoot::PointerMove(int id, Vec2 root) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    Press& p = it->second;
    if (p.list && Objects::IsAlive(p.list, p.listId)) {
        const float dy = root.y - p.start.y;
        if (!p.dragging && std::abs(dy) > kDragThreshold) {
            p.dragging = true;
            // A drag is no click.
            if (p.target && Objects::IsAlive(p.target, p.targetId) && p.target->kind() == ObjectKind::Button)
                static_cast<GButton*>(p.target)->SetPressed(false);
            p.target = nullptr;
        }
        // Measured from the start of the press, so moves don't accumulate. A press at y 500 with
        // scroll 40, moved to 480, gives dy -20 and asks for scroll 60. Once dragging, it stays a
        // drag even back within the threshold.
        if (p.dragging) p.list->SetScrollPos(p.startScroll - dy);
    }
}

// The kind is read only after the id check, since the pointer may refer to a destroyed widget.
void GRoot::ReleasePress(Press& p) {
    if (p.target && Objects::IsAlive(p.target, p.targetId) && p.target->kind() == ObjectKind::Button)
        static_cast<GButton*>(p.target)->SetPressed(false);
    p.target = nullptr;
}

void GRoot::PointerUp(int id, Vec2 root) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    // Copied and erased before any handler runs, because a handler may change presses_, for
    // example through Reset.
    Press p = it->second;
    presses_.erase(it);
    if (!p.target || !Objects::IsAlive(p.target, p.targetId)) return;
    // Saved first, as ReleasePress clears p.target.
    GObject* target = p.target;
    ReleasePress(p);
    if (!target->onStage() || !target->GlobalRect().Contains(root)) return;
    // The handlers may dispose the target: everything after a call checks it is still alive.
    const std::uint64_t targetId = target->id();
    if (target->kind() == ObjectKind::Button) {
        auto* b = static_cast<GButton*>(target);
        // Flipped before onClick, so the handler sees the new selection.
        if (b->toggle) b->SetSelected(!b->selected());
    }
    // Read before the handler, which may dispose the target. Only a direct child of a list is
    // reported to onClickItem.
    GComponent* parent = target->parent();
    const std::uint64_t parentId = parent ? parent->id() : 0;
    if (target->onClick) {
        // Calls a copy: the handler may replace onClick or destroy its owner while it is running.
        auto handler = target->onClick;
        handler(*target);
    }
    if (parent && Objects::IsAlive(parent, parentId) && Objects::IsAlive(target, targetId) &&
        parent->kind() == ObjectKind::List) {
        auto* list = static_cast<GList*>(parent);
        if (list->onClickItem) {
            auto handler = list->onClickItem;
            handler(*target);
        }
    }
}

void GRoot::CancelPointers() {
    for (auto& [id, p] : presses_) ReleasePress(p);
    presses_.clear();
}

void GRoot::Collect() {
    list_.Clear();
    // Back to front: the tree, then popups, then the modal layer, the reverse of HitTest.
    DrawChildren(list_, nullptr, 1.0f);
    popups_->Draw(list_, nullptr, alpha);
    modalLayer_->Draw(list_, nullptr, alpha);
    // Hosted objects follow their graphs in window pixels, y up.
    for (const HostedDraw& h : list_.hosted) {
        const Vec2 p = RootToWindow(h.origin);
        h.wrapper->Place(p.x, static_cast<float>(windowH_) - p.y, scale_ * h.scaleX, scale_ * h.scaleY);
    }
}

void GRoot::RenderHosted(Host::Device& device) {
    if (list_.hosted.empty()) return;
    hostedDrawables_.clear();
    for (const HostedDraw& h : list_.hosted) h.wrapper->CollectDrawables(hostedDrawables_);
    if (hostedDrawables_.empty()) return;
    // A camera over the window in pixels that sees only the UI layer, drawn over what is there.
    Host::RenderCamera camera;
    // Centred with half the height as its size, so one unit is one pixel and matches Place. For a
    // height of 1920 the view spans y 0 to 1920.
    camera.position = {static_cast<float>(device.width()) / 2, static_cast<float>(device.height()) / 2, -10.0f};
    camera.orthographicSize = static_cast<float>(device.height()) / 2;
    camera.cullingMask = kUILayerMask;
    camera.clearColor = false;
    const Host::RenderCamera* cameras[] = {&camera};
    device.RenderFrame(cameras, hostedDrawables_);
}

void GRoot::Render(Host::Device& device) {
    RegisterShader();
    // Catches a size change that no event announced, before Collect uses the scale.
    if (device.width() != windowW_ || device.height() != windowH_) SetWindowSize(device.width(), device.height());
    Collect();
    DrawBatches(device);
    RenderHosted(device);
}

void GRoot::DrawBatches(Host::Device& device) {
    const std::size_t n = list_.batchCount();
    if (n == 0) return;
    device.SetViewport({0, 0, device.width(), device.height()});
    // The window's edges in root units, margins included. With scale 2, offX_ 100 and width 1200,
    // x runs from -50 to 550. Bottom is larger than top, which makes y point down.
    const float left = -offX_ / scale_, right = (static_cast<float>(windowW_) - offX_) / scale_;
    const float top = -offY_ / scale_, bottom = (static_cast<float>(windowH_) - offY_) / scale_;
    device.SetViewProjection(Host::Matrix4x4::Ortho(left, right, bottom, top, -10.0f, 10.0f));
    while (meshes_.size() < n) meshes_.push_back(std::make_unique<Host::Mesh>());
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < n; ++i) {
        const Batch& b = list_.batches()[i];
        Host::Mesh& mesh = *meshes_[i];
        const std::size_t quads = b.vertices.size() / 4;
        indices.clear();
        indices.reserve(quads * 6);
        // Each four vertices form two triangles sharing the 0-2 diagonal; the second quad gives 4
        // 5 6 and 4 6 7.
        for (std::uint32_t q = 0; q < quads; ++q)
            for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        mesh.SetVertices(b.vertices);
        mesh.SetIndices(indices);
        auto& material = materials_[b.texture.get()];
        if (!material) {
            material = std::make_unique<Host::Material>(kShader);
            material->blendMode = Host::BlendMode::Alpha;
            material->renderQueue = Host::RenderQueue::Transparent;
        }
        // Set on every draw, since the cache key is only the texture's address.
        material->SetTexture("_MainTex", b.texture);
        device.DrawMesh(mesh, 0, *material, Host::Matrix4x4::identity());
    }
    // Materials of textures no longer drawn are let go, so a removed package's atlas is freed.
    if (materials_.size() > 64) {
        for (auto it = materials_.begin(); it != materials_.end();) {
            bool used = false;
            for (std::size_t i = 0; i < n; ++i) used |= list_.batches()[i].texture.get() == it->first;
            // erase already returns the next entry, so the iterator advances in one branch only.
            it = used ? std::next(it) : materials_.erase(it);
        }
    }
}

}  // namespace Gui
