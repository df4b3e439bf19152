#pragma once
// The root of the UI: the design size (1080 x 1920) scaled to fit the window and centred, with the
// window layer (its own children), the popup layer and the modal wait above them. It takes the
// window's pointer events, hit-tests them top-down to the touchable widget and turns a press and a
// release inside a clickable widget into a click; a drag on a list scrolls it. It draws the tree
// batched by texture through the host's device, in window space, after the scene.
// Main thread only.
#include "gui/DrawList.h"
#include "gui/GObject.h"
#include "host/Device.h"

#include <map>
#include <memory>

namespace Host {
class Device;
class Material;
class Mesh;
struct WindowEvent;
}  // namespace Host

namespace Gui {

class GRoot : public GComponent {
public:
    static GRoot& inst();
    ~GRoot() override;

    // Window pixels; the root scales by the smaller ratio and centres.
    void SetWindowSize(int width, int height);
    int windowWidth() const { return windowW_; }
    int windowHeight() const { return windowH_; }
    float contentScale() const { return scale_; }
    // Window pixels (y from the top) to root units and back.
    Vec2 WindowToRoot(Vec2 pixelsFromTop) const;
    Vec2 RootToWindow(Vec2 root) const;

    void ShowPopup(GObject& popup);
    void HidePopup(GObject& popup);
    void ShowModalWait();
    void CloseModalWait();
    bool modalWaiting() const { return modal_ != nullptr; }

    // Pointer events as the window gives them (pixels from the bottom left); resizes too.
    void HandleEvent(const Host::WindowEvent& event);
    // Focus lost or touches cancelled: every press ends without a click.
    void CancelPointers();
    // The deepest touchable widget at the point (root units), or null; the layers above first.
    GObject* HitTest(Vec2 root) const;
    // Whether the pointer at these window pixels (from the bottom left) is over a widget.
    bool IsPointerOverUI(float x, float y) const;

    // Draws the tree over what the device drew already, then the objects hosted by shown graphs.
    void Render(Host::Device& device);
    // The frame's quads (after Render or Collect); places the hosted objects.
    void Collect();
    const DrawList& drawList() const { return list_; }
    // Destroys the layers' content and every free object (a restart).
    void Reset();

private:
    GRoot();
    struct Press {
        std::uint64_t targetId = 0;
        GObject* target = nullptr;
        GList* list = nullptr;
        std::uint64_t listId = 0;
        Vec2 start;
        float startScroll = 0;
        bool dragging = false;
    };
    void PointerDown(int id, Vec2 root);
    void PointerMove(int id, Vec2 root);
    void PointerUp(int id, Vec2 root);
    GObject* HitIn(const GObject& o, Vec2 root) const;
    void ReleasePress(Press& p);
    void DrawBatches(Host::Device& device);
    void RenderHosted(Host::Device& device);

    int windowW_ = 1080, windowH_ = 1920;
    float scale_ = 1.0f, offX_ = 0.0f, offY_ = 0.0f;
    std::unique_ptr<GComponent> popups_;
    GObject* modal_ = nullptr;  // a child of popups_' sibling layer
    std::unique_ptr<GComponent> modalLayer_;
    std::map<int, Press> presses_;
    DrawList list_;
    std::vector<Host::Drawable> hostedDrawables_;
    std::vector<std::unique_ptr<Host::Mesh>> meshes_;
    std::map<const Host::Texture2D*, std::unique_ptr<Host::Material>> materials_;
};

}  // namespace Gui
