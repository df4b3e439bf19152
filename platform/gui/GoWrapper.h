#pragma once
// A scene object shown inside a graph widget (a UI-hosted effect). The graph that hosts the
// wrapper places its object every frame: at the graph's top left in window pixels (y up, the
// scene's convention), scaled to window pixels per UI unit, so that a child at (x, -y, 0) shows
// at the graph's point (x, y). The wrapped tree is moved to the UI layer, which scene cameras do
// not draw; the root draws it above every widget (its renderers keep their own sorting order among
// themselves), and only while the graph is shown.
// Main thread only.
#include "host/GameObject.h"
#include "host/Object.h"
#include "host/Renderer.h"

#include <string>
#include <vector>

namespace Gui {

// The scene layer of hosted objects; scene cameras leave it out of their culling mask.
inline constexpr int kUILayer = 5;
inline constexpr std::uint32_t kUILayerMask = 1u << kUILayer;

class GoWrapper {
public:
    explicit GoWrapper(std::string name = {}, Host::GameObject* target = nullptr);
    GoWrapper(const GoWrapper&) = delete;
    GoWrapper& operator=(const GoWrapper&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Null when nothing is hosted or the object is gone. The object stays its owner's: the wrapper
    // never destroys it.
    Host::GameObject* wrapTarget() const { return target_.Get(); }
    // Hosts `target` (null hosts nothing): its tree takes the UI layer, its renderers are collected.
    void SetWrapTarget(Host::GameObject* target);
    // Collects again the renderers of the hosted tree (after children were added or removed).
    void CacheRenderers();

    // Places the hosted object: window pixels from the bottom left, pixels per unit on each axis.
    void Place(float x, float y, float scaleX, float scaleY) const;
    // The drawables of the hosted renderers that are on (active, enabled, something to draw).
    void CollectDrawables(std::vector<Host::Drawable>& out) const;

private:
    std::string name_;
    Host::Ref<Host::GameObject> target_;
    std::vector<Host::Ref<Host::Renderer>> renderers_;
};

}  // namespace Gui
