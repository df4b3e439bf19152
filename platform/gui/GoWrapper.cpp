/*
 * Moves a scene object's tree to the UI layer, gathers its renderers and hands out their drawables
 * for the frame. Setting the target takes a snapshot of the renderers, which CacheRenderers renews
 * after the tree has changed. Target and renderers are held by Ref and resolved at each use, and
 * what no longer resolves is skipped.
 */
#include "gui/GoWrapper.h"

#include "host/Transform.h"

namespace Gui {

namespace {
void SetLayerTree(Host::Transform& t, int layer) {
    t.gameObject()->SetLayer(layer);
    for (Host::Transform* child : t.children())
        if (child) SetLayerTree(*child, layer);
}

void CollectTree(const Host::Transform& t, std::vector<Host::Ref<Host::Renderer>>& out) {
    for (const auto& c : t.gameObject()->components())
        if (auto* r = dynamic_cast<Host::Renderer*>(c.get())) out.emplace_back(r);
    for (const Host::Transform* child : t.children())
        if (child) CollectTree(*child, out);
}
}  // namespace

GoWrapper::GoWrapper(std::string name, Host::GameObject* target) : name_(std::move(name)) { SetWrapTarget(target); }

void GoWrapper::SetWrapTarget(Host::GameObject* target) {
    target_ = target;
    if (target) SetLayerTree(*target->transform(), kUILayer);
    CacheRenderers();
}

void GoWrapper::CacheRenderers() {
    renderers_.clear();
    if (Host::GameObject* t = target_.Get()) {
        // Children added since the last call still carry their own layer, so the layer is set
        // again over the tree.
        SetLayerTree(*t->transform(), kUILayer);
        CollectTree(*t->transform(), renderers_);
    }
}

void GoWrapper::Place(float x, float y, float scaleX, float scaleY) const {
    Host::GameObject* t = target_.Get();
    if (!t) return;
    t->transform()->SetPosition({x, y, 0.0f});
    t->transform()->SetLocalScale({scaleX, scaleY, 1.0f});
}

void GoWrapper::CollectDrawables(std::vector<Host::Drawable>& out) const {
    if (!target_.Get()) return;
    for (const auto& ref : renderers_) {
        Host::Drawable d;
        if (Host::Renderer* r = ref.Get(); r && r->Collect(d)) out.push_back(d);
    }
}

}  // namespace Gui
