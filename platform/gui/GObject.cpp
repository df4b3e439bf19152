/*
 * Keeps the tree of user interface objects and turns it into draw list quads. An object is
 * normally owned by its parent's child list, by the free list in Objects or by a list's item pool;
 * AddChild, RemoveChild and Dispose move or end that ownership. Drawing goes down from a component
 * with the clip and alpha gathered so far, and leaves convert their boxes to root units before
 * adding quads. Controllers decide which children show, and a size change reaches children as a
 * difference, through their relations. Text layouts are kept until the text, font size, box or
 * atlas changes.
 */
#include "gui/GObject.h"

#include "gui/DrawList.h"
#include "gui/GRoot.h"
#include "gui/GoWrapper.h"
#include "gui/UIPackage.h"
#include "host/Debug.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Gui {

namespace {
// Objects and controllers draw from the same counter, and ids are not reused. Starting at 1 leaves
// 0 free for a batch that has seen no object yet.
std::uint64_t nextId = 1;
std::unordered_map<const GObject*, std::uint64_t>& Live() {
    static std::unordered_map<const GObject*, std::uint64_t> live;
    return live;
}
std::unordered_map<const GObject*, std::unique_ptr<GObject>>& Free() {
    static std::unordered_map<const GObject*, std::unique_ptr<GObject>> free;
    return free;
}
std::uint8_t Mul(std::uint8_t a, float alpha) {
    // Rounds to the nearest step: 255 at alpha 0.5 gives 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * a));
}
}  // namespace

const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Component: return "component";
        case ObjectKind::Image: return "image";
        case ObjectKind::Text: return "text";
        case ObjectKind::Button: return "button";
        case ObjectKind::Progress: return "progress";
        case ObjectKind::Loader: return "loader";
        case ObjectKind::Graph: return "graph";
        case ObjectKind::List: return "list";
    }
    return "object";
}

// Controllers -----------------------------------------------------------------------------------

Controller::Controller(std::string name, std::vector<std::string> pages)
    : id_(nextId++), name_(std::move(name)), pages_(std::move(pages)) {
    if (pages_.empty()) pages_.push_back("0");
}

std::string Controller::selectedPage() const { return pages_[static_cast<std::size_t>(selected_)]; }

void Controller::SetSelectedIndex(int index) {
    if (index < 0 || index >= pageCount()) {
        Host::Debug::LogError("Controller " + name_ + ": no page " + std::to_string(index));
        return;
    }
    if (index == selected_) return;
    selected_ = index;
    // Children are shown or hidden before the handler runs, so the handler sees the new page in
    // effect.
    if (owner_) owner_->ApplyControllers();
    if (onChanged) {
        auto handler = onChanged;  // the handler may replace itself
        handler(*this);
    }
}

void Controller::SetSelectedPage(std::string_view page) {
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) {
        Host::Debug::LogError("Controller " + name_ + ": no page " + std::string(page));
        return;
    }
    SetSelectedIndex(static_cast<int>(it - pages_.begin()));
}

// Objects ---------------------------------------------------------------------------------------

GObject::GObject(ObjectKind kind) : kind_(kind), id_(nextId++) { Live()[this] = id_; }

GObject::~GObject() {
    // Derived parts are already destroyed here, so the hook may use only what GObject itself
    // holds. The object still counts as alive until the next line.
    if (disposeHook) disposeHook(*this);
    Live().erase(this);
}

void GObject::SetXY(float x, float y) { x_ = ClampExtent(x), y_ = ClampExtent(y); }

void GObject::SetSize(float w, float h) {
    w = std::max(0.0f, ClampExtent(w)), h = std::max(0.0f, ClampExtent(h));
    // The difference is taken after clamping, and the new size is stored before OnSizeChanged, so
    // an override already reads it.
    const float dw = w - w_, dh = h - h_;
    w_ = w, h_ = h;
    if (dw != 0 || dh != 0) OnSizeChanged(dw, dh);
}

void GObject::OnSizeChanged(float, float) {}

bool GObject::onStage() const {
    for (const GObject* o = this; o; o = o->parent_) {
        if (!o->visible || !o->gearShown_) return false;
        if (o == &GRoot::inst()) return true;
    }
    return false;
}

Vec2 GObject::LocalToGlobal(Vec2 p) const {
    for (const GObject* o = this; o && o != &GRoot::inst(); o = o->parent_) {
        // Scaling is about the pivot: with x 100, width 50, pivotX 0.5 and scaleX 2, local 0 lands
        // at 100 + 25 - 50 = 75.
        const float px = o->pivotX * o->w_, py = o->pivotY * o->h_;
        p = {o->x_ + px + (p.x - px) * o->scaleX, o->y_ + py + (p.y - py) * o->scaleY};
        // A list's scroll is not part of its items' positions, so it is taken off here.
        if (o->parent_ && o->parent_->kind_ == ObjectKind::List)
            p.y -= static_cast<const GList*>(o->parent_)->scrollPos();
    }
    return p;
}

Vec2 GObject::GlobalToLocal(Vec2 p) const {
    // Undo the steps of LocalToGlobal from the top down.
    std::vector<const GObject*> chain;
    for (const GObject* o = this; o && o != &GRoot::inst(); o = o->parent_) chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GObject* o = *it;
        if (o->parent_ && o->parent_->kind_ == ObjectKind::List)
            p.y += static_cast<const GList*>(o->parent_)->scrollPos();
        const float px = o->pivotX * o->w_, py = o->pivotY * o->h_;
        // A zero scale has no inverse; it counts as 1 to avoid dividing by zero.
        const float sx = o->scaleX == 0 ? 1.0f : o->scaleX, sy = o->scaleY == 0 ? 1.0f : o->scaleY;
        p = {(p.x - o->x_ - px) / sx + px, (p.y - o->y_ - py) / sy + py};
    }
    return p;
}

Rect GObject::GlobalRect() const {
    const Vec2 a = LocalToGlobal({0, 0}), b = LocalToGlobal({w_, h_});
    // A negative scale swaps the corners, so the smaller coordinates become the top left.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void GObject::MakeFullScreen() {
    const GObject* frame = parent_ ? static_cast<const GObject*>(parent_) : &GRoot::inst();
    SetXY(0, 0);
    // The relations pass on only differences, so the size has to match the frame now for it to
    // match later.
    SetSize(frame->w_, frame->h_);
    relations |= RelWidth | RelHeight;
}

void GObject::Dispose() {
    if (parent_) {
        auto owned = parent_->Detach(*this);
        return;  // destroyed with `owned`
    }
    // Finds nothing when another owner, such as a list's pool, holds the object; the call then has
    // no effect.
    Objects::Take(*this);  // destroyed with the returned owner
}

void GObject::Draw(DrawList&, const Rect*, float) const {}

// Leaves ----------------------------------------------------------------------------------------

namespace {
// The nine-slice (or plain) quads of a sprite over a box in root units.
void DrawSprite(DrawList& list, const SpriteRef& s, const Rect& box, Rgba color, const Rect* clip, float fill = 1.0f) {
    if (!s.Valid() || box.w <= 0 || box.h <= 0) return;
    Rect target = box;
    Rect uv = s.uv;
    const float texW = static_cast<float>(s.texture->width()), texH = static_cast<float>(s.texture->height());
    const float l = s.border[0], t = s.border[1], r = s.border[2], b = s.border[3];
    // Borders are texture pixels used as root units one for one. A box too small for both opposite
    // borders is drawn as one stretched quad.
    const bool sliced = (l + r > 0 || t + b > 0) && l + r <= box.w && t + b <= box.h;
    if (fill < 1.0f) {
        // The filled part keeps its left end; the sprite is cut, not squeezed, when not sliced.
        target.w = box.w * std::clamp(fill, 0.0f, 1.0f);
        if (!sliced) uv.w *= std::clamp(fill, 0.0f, 1.0f);
        if (target.w <= 0) return;
    }
    // At fill 0.5 a box 100 wide with side borders of 10 leaves 50: ends of 10 and a middle of 30.
    // Once the filled width drops below the two ends it becomes one quad.
    if (!sliced || target.w < l + r) {
        list.AddQuad(s.texture, target, uv, color, clip);
        return;
    }
    const float xs[4] = {target.x, target.x + l, target.x + target.w - r, target.x + target.w};
    const float ys[4] = {target.y, target.y + t, target.y + target.h - b, target.y + target.h};
    const float us[4] = {uv.x, uv.x + l / texW, uv.x + uv.w - r / texW, uv.x + uv.w};
    // v runs up: the top row of the box is the top of the uv rectangle.
    const float vs[4] = {uv.y + uv.h, uv.y + uv.h - t / texH, uv.y + b / texH, uv.y};
    // Slices of no width or height, as with borders on only two sides, are dropped by AddQuad.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            list.AddQuad(s.texture, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                         {us[i], vs[j + 1], us[i + 1] - us[i], vs[j] - vs[j + 1]}, color, clip);
}

Rgba Faded(Rgba c, float alpha) { return {c.r, c.g, c.b, Mul(c.a, alpha)}; }
}  // namespace

void GImage::Draw(DrawList& list, const Rect* clip, float parentAlpha) const {
    const Rect box = GlobalRect();
    list.BeginObject(id_, box);
    DrawSprite(list, sprite, box, Faded(color, parentAlpha * alpha), clip, fillAmount);
}

void GTextField::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layoutDirty_ = true;
}

void GTextField::SetFontSize(int size) {
    size = std::clamp(size, 1, 256);
    if (size == fontSize_) return;
    fontSize_ = size;
    layoutDirty_ = true;
}

void GTextField::OnSizeChanged(float, float) { layoutDirty_ = true; }

const std::vector<GlyphQuad>& GTextField::glyphs() const {
    Font& font = Font::Instance();
    // Quads laid out before an atlas clear point at texels that may now hold other glyphs.
    if (layoutDirty_ || atlasGeneration_ != font.atlasGeneration()) {
        glyphs_ = font.Layout(text_, fontSize_, w_, h_, align, valign, wrap);
        // Read after Layout, which may itself clear the atlas and raise the generation; the
        // earlier value would force a new layout on the next call.
        atlasGeneration_ = font.atlasGeneration();
        layoutDirty_ = false;
    }
    return glyphs_;
}

void GTextField::Draw(DrawList& list, const Rect* clip, float parentAlpha) const {
    const auto& quads = glyphs();
    if (quads.empty()) return;
    const Rect box = GlobalRect();
    list.BeginObject(id_, box);
    const Vec2 o = LocalToGlobal({0, 0});
    // The scale comes from the global box, so the ancestors' scales are included; a field without
    // width or height uses 1.
    const float sx = w_ > 0 ? box.w / w_ : 1.0f, sy = h_ > 0 ? box.h / h_ : 1.0f;
    const Rgba c = Faded(color, parentAlpha * alpha);
    const auto& atlas = Font::Instance().atlas();
    for (const GlyphQuad& q : quads)
        list.AddQuad(atlas, {o.x + q.rect.x * sx, o.y + q.rect.y * sy, q.rect.w * sx, q.rect.h * sy}, q.uv, c, clip);
}

// Defined where GoWrapper is a complete type, which the unique_ptr needs to delete it.
GGraph::~GGraph() = default;

void GGraph::SetNativeObject(std::unique_ptr<GoWrapper> wrapper) { wrapper_ = std::move(wrapper); }

void GGraph::Draw(DrawList& list, const Rect* clip, float parentAlpha) const {
    const Rect box = GlobalRect();
    // Hosted even when the fill is transparent. The list takes a raw pointer, so the graph must
    // keep its wrapper until the list is drawn or cleared.
    if (wrapper_) {
        // Units of the graph to root units, through every ancestor's scale.
        float sx = 1.0f, sy = 1.0f;
        for (const GObject* o = this; o && o != &GRoot::inst(); o = o->parent()) sx *= o->scaleX, sy *= o->scaleY;
        list.hosted.push_back({wrapper_.get(), LocalToGlobal({0, 0}), sx, sy});
    }
    if (fill.a == 0) return;
    list.BeginObject(id_, box);
    // The glyph atlas keeps one opaque texel at its corner for solid fills.
    const auto& atlas = Font::Instance().atlas();
    const float t = 0.5f / static_cast<float>(atlas->width());
    // The uv rectangle has no size, so the four corners sample one point and the colour is flat,
    // clipped or not.
    list.AddQuad(atlas, box, {t, 1.0f - 1.5f * t, 0.0f, 0.0f}, Faded(fill, parentAlpha * alpha), clip);
}

namespace {
GLoader::Creator& LoaderExtension() {
    static GLoader::Creator creator;
    return creator;
}
}  // namespace

void GLoader::SetLoaderExtension(Creator creator) { LoaderExtension() = std::move(creator); }

std::unique_ptr<GLoader> GLoader::Create() {
    // An extension that is unset or returns null falls back to the plain loader.
    if (const auto& creator = LoaderExtension())
        if (auto made = creator()) return made;
    return std::make_unique<GLoader>();
}

GLoader::~GLoader() {
    if (external_) FreeExternal(content_);
}

void GLoader::SetURL(std::string url) {
    // SetTexture empties the URL, so without the flag a following SetURL with an empty URL would
    // return here and keep the program's texture.
    if (url == loaderUrl_ && !programTexture_) return;
    programTexture_ = false;
    if (external_) FreeExternal(content_);
    external_ = false;
    content_ = {};
    loaderUrl_ = std::move(url);
    if (loaderUrl_.empty()) return;
    if (loaderUrl_.starts_with("ui://")) {
        if (auto sprite = UIPackage::GetSpriteByURL(loaderUrl_))
            content_ = *sprite;
        else
            Host::Debug::LogWarning("GLoader: no image " + loaderUrl_);
        return;
    }
    LoadExternal();
}

void GLoader::SetTexture(const SpriteRef& texture) {
    if (external_) FreeExternal(content_);
    external_ = false;
    loaderUrl_.clear();
    content_ = texture;
    programTexture_ = true;
}

void GLoader::LoadExternal() { Host::Debug::LogWarning("GLoader: no loader for outside image " + loaderUrl_); }

void GLoader::OnExternalLoaded(std::shared_ptr<const Host::Texture2D> texture) {
    if (!texture) {
        OnExternalFailed();
        return;
    }
    if (autoSize) SetSize(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    content_.texture = std::move(texture);
    content_.uv = {0, 0, 1, 1};
    // Makes SetURL, SetTexture and the destructor hand the content back through FreeExternal.
    external_ = true;
}

void GLoader::OnExternalFailed() { content_ = {}; }

void GLoader::Draw(DrawList& list, const Rect* clip, float parentAlpha) const {
    const Rect box = GlobalRect();
    list.BeginObject(id_, box);
    DrawSprite(list, content_, box, Faded(color, parentAlpha * alpha), clip);
}

// Components ------------------------------------------------------------------------------------

GComponent::~GComponent() {
    // Children go first, each telling its hook while its parent still stands.
    while (!children_.empty()) children_.pop_back();
}

GObject* GComponent::GetChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

GObject* GComponent::GetChild(std::string_view childName) const {
    for (const auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

GObject* GComponent::GetChildByPath(std::string_view path) const {
    const GComponent* at = this;
    GObject* found = nullptr;
    while (true) {
        const auto dot = path.find('.');
        // With no dot left, substr takes the whole rest. "panel.title" finds panel, then title
        // inside it, and a step through a child that is not a component gives null.
        found = at->GetChild(path.substr(0, dot));
        if (!found || dot == std::string_view::npos) return found;
        at = found->asComponent();
        if (!at) return nullptr;
        path.remove_prefix(dot + 1);
    }
}

// Ownership moves to the caller: dropping the result destroys the child. A null result means it
// was not a direct child.
std::unique_ptr<GObject> GComponent::Detach(GObject& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == &child) {
            auto owned = std::move(*it);
            children_.erase(it);
            owned->parent_ = nullptr;
            return owned;
        }
    return nullptr;
}

void GComponent::AddChild(GObject& child) { AddChildAt(child, numChildren()); }

void GComponent::AddChildAt(GObject& child, int index) {
    // An object put inside itself or a descendant would own itself and never be freed.
    for (const GObject* o = this; o; o = o->parent_)
        if (o == &child) {
            Host::Debug::LogError("GComponent " + name + ": cannot add an object into itself");
            return;
        }
    std::unique_ptr<GObject> owned;
    if (child.parent_ == this) {
        owned = Detach(child);
    } else if (child.parent_) {
        owned = child.parent_->Detach(child);
    } else {
        owned = Objects::Take(child);
    }
    if (!owned) return;
    owned->parent_ = this;
    // The index counts after the child has left its old place: moving A to 2 in A, B, C gives B,
    // C, A.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, std::move(owned));
}

void GComponent::RemoveChild(GObject& child) {
    // The child lives on in the free list until it is added again, disposed or cleared there,
    // unlike RemoveChildren, which destroys.
    if (auto owned = Detach(child)) Objects::Adopt(std::move(owned));
}

void GComponent::RemoveChildren() {
    while (!children_.empty()) children_.pop_back();
}

Controller* GComponent::GetController(std::string_view controllerName) const {
    for (const auto& c : controllers_)
        if (c->name() == controllerName) return c.get();
    return nullptr;
}

Controller& GComponent::AddController(std::string controllerName, std::vector<std::string> pages) {
    controllers_.push_back(std::make_unique<Controller>(std::move(controllerName), std::move(pages)));
    controllers_.back()->owner_ = this;
    return *controllers_.back();
}

void GComponent::ApplyControllers() {
    for (const auto& c : children_) {
        if (c->gearController.empty()) continue;
        const Controller* ctrl = GetController(c->gearController);
        // gearPages holds page indices: {0, 2} hides the child on page 1. A gear naming a
        // controller that is not here leaves the child shown.
        c->gearShown_ =
            !ctrl || std::find(c->gearPages.begin(), c->gearPages.end(), ctrl->selectedIndex()) != c->gearPages.end();
    }
}

void GComponent::OnSizeChanged(float dw, float dh) {
    for (const auto& c : children_) {
        // Flags add up. When the width grows from 100 to 140, RelRight moves a child by 40,
        // RelCenter by 20, and RelWidth widens it by 40. SetSize carries the change on to
        // grandchildren.
        const unsigned r = c->relations;
        float nx = c->x_, ny = c->y_, nw = c->w_, nh = c->h_;
        if (r & RelRight) nx += dw;
        if (r & RelCenter) nx += dw / 2;
        if (r & RelBottom) ny += dh;
        if (r & RelMiddle) ny += dh / 2;
        if (r & RelWidth) nw += dw;
        if (r & RelHeight) nh += dh;
        c->SetXY(nx, ny);
        c->SetSize(nw, nh);
    }
}

void GComponent::DrawChildren(DrawList& list, const Rect* clipRect, float parentAlpha, Vec2) const {
    Rect mine;
    const Rect* childClip = clipRect;
    if (clip) {
        mine = GlobalRect();
        if (clipRect) mine = mine.Intersect(*clipRect);
        childClip = &mine;
    }
    for (const auto& c : children_)
        if (c->visible && c->gearShown_ && c->alpha > 0) c->Draw(list, childClip, parentAlpha * alpha);
}

void GComponent::Draw(DrawList& list, const Rect* clipRect, float parentAlpha) const {
    DrawChildren(list, clipRect, parentAlpha);
}

// Buttons, bars, lists --------------------------------------------------------------------------

std::string GButton::title() const {
    const GObject* t = GetChild("title");
    return t && t->kind() == ObjectKind::Text ? static_cast<const GTextField*>(t)->text() : std::string();
}

void GButton::SetTitle(std::string text) {
    if (GObject* t = GetChild("title"); t && t->kind() == ObjectKind::Text)
        static_cast<GTextField*>(t)->SetText(std::move(text));
}

void GButton::SetIcon(std::string url) {
    if (GObject* i = GetChild("icon"); i && i->kind() == ObjectKind::Loader)
        static_cast<GLoader*>(i)->SetURL(std::move(url));
}

void GButton::SetSelected(bool on) {
    selected_ = on;
    // Page 1 is the selected look; a controller with one page stays on 0.
    if (Controller* c = GetController("button")) c->SetSelectedIndex(on && c->pageCount() > 1 ? 1 : 0);
}

void GButton::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) pressed_ = false;
}

void GButton::SetPressed(bool on) { pressed_ = on && enabled_; }

void GButton::Draw(DrawList& list, const Rect* clipRect, float parentAlpha) const {
    // Selected wins over pressed, and each falls through when its sprite is missing. A pressed
    // button without a down sprite is darkened instead, and the disabled grey replaces that.
    const SpriteRef& s = selected_ && selectedSprite.Valid() ? selectedSprite
                         : pressed_ && downSprite.Valid()    ? downSprite
                                                             : upSprite;
    Rgba tint{255, 255, 255, Mul(255, parentAlpha * alpha)};
    if (pressed_ && !downSprite.Valid()) tint = {200, 200, 200, tint.a};
    if (!enabled_) tint = {140, 140, 140, tint.a};
    const Rect box = GlobalRect();
    list.BeginObject(id_, box);
    DrawSprite(list, s, box, tint, clipRect);
    // DrawChildren applies this button's alpha itself, so the parent's alpha goes in unmultiplied.
    DrawChildren(list, clipRect, parentAlpha);
}

void GProgressBar::SetValue(double v) {
    // The value is kept unclamped: 150 of 100 shows full, and 75% once the maximum becomes 200.
    value_ = std::isfinite(v) ? v : 0.0;
    Update();
}

void GProgressBar::SetMax(double m) {
    // Keeps the maximum above zero for the division in Update.
    max_ = std::isfinite(m) && m > 0 ? m : 100.0;
    Update();
}

void GProgressBar::Update() {
    const double f = std::clamp(value_ / max_, 0.0, 1.0);
    if (GObject* bar = GetChild("bar"); bar && bar->kind() == ObjectKind::Image)
        static_cast<GImage*>(bar)->fillAmount = static_cast<float>(f);
    if (GObject* t = GetChild("title"); t && t->kind() == ObjectKind::Text)
        static_cast<GTextField*>(t)->SetText(std::to_string(static_cast<int>(std::lround(f * 100))) + "%");
}

void GList::AddChild(GObject& child) {
    GComponent::AddChild(child);
    Layout();
}

void GList::Layout() {
    float y = 0;
    for (const auto& c : children_) {
        c->SetXY(c->x(), y);
        y += c->height() + lineGap;
    }
    // Clamps the old scroll position to the new content height.
    SetScrollPos(scroll_);
}

float GList::contentHeight() const {
    if (children_.empty()) return 0;
    const GObject& last = *children_.back();
    // Relies on Layout having stacked the items. Three items of 40 with a gap of 5 end at 130,
    // with no gap after the last.
    return last.y() + last.height();
}

void GList::SetScrollPos(float y) {
    const float maxScroll = std::max(0.0f, contentHeight() - h_);
    scroll_ = std::isfinite(y) ? std::clamp(y, 0.0f, maxScroll) : 0.0f;
}

void GList::ScrollToView(int index) {
    const GObject* item = GetChildAt(index);
    if (!item) return;
    // Scrolls by the least needed: an item at 90 to 130 in a list 100 high moves the scroll from 0
    // to 30.
    if (item->y() < scroll_)
        SetScrollPos(item->y());
    else if (item->y() + item->height() > scroll_ + h_)
        SetScrollPos(item->y() + item->height() - h_);
}

GObject* GList::AddItemFromPool() {
    std::unique_ptr<GObject> item;
    if (!pool_.empty()) {
        // A reused item keeps the state of its last use, so the renderer has to set whatever may
        // differ.
        item = std::move(pool_.back());
        pool_.pop_back();
    } else {
        item = UIPackage::CreateOwnedFromURL(defaultItem);
        if (!item) {
            Host::Debug::LogError("GList " + name + ": no item template " + defaultItem);
            return nullptr;
        }
    }
    // Parked in the free list because AddChild takes ownership of a parentless object from there.
    GObject& ref = Objects::Adopt(std::move(item));
    AddChild(ref);
    return &ref;
}

void GList::RemoveChildrenToPool() {
    while (!children_.empty()) {
        // Taken from the back, while the pool is also used from the back, so A, B, C come out
        // again in that order.
        pool_.push_back(Detach(*children_.back()));
    }
    scroll_ = 0;
}

void GList::SetNumItems(int n) {
    n = std::clamp(n, 0, 10000);
    RemoveChildrenToPool();
    for (int i = 0; i < n; ++i) {
        GObject* item = AddItemFromPool();
        if (!item) return;
        if (itemRenderer) itemRenderer(i, *item);
    }
}

void GList::Draw(DrawList& list, const Rect* clipRect, float parentAlpha) const {
    // Only the items in view are drawn; the rest are cut by the clip anyway.
    Rect mine = GlobalRect();
    if (clipRect) mine = mine.Intersect(*clipRect);
    for (const auto& c : children_) {
        // Positions and scroll are in the list's own units. At scroll 30 and height 100, items
        // ending above 30 or starting below 130 are skipped.
        if (!c->visible || c->y() + c->height() < scroll_ || c->y() > scroll_ + h_) continue;
        c->Draw(list, &mine, parentAlpha * alpha);
    }
}

// The free list ---------------------------------------------------------------------------------

namespace Objects {

GObject& Adopt(std::unique_ptr<GObject> object) {
    // The reference is taken before the move; `object` must not be null.
    GObject& ref = *object;
    Free()[&ref] = std::move(object);
    return ref;
}

std::unique_ptr<GObject> Take(GObject& object) {
    auto it = Free().find(&object);
    if (it == Free().end()) return nullptr;
    auto owned = std::move(it->second);
    Free().erase(it);
    return owned;
}

bool IsFree(const GObject& object) { return Free().count(&object) != 0; }

bool IsAlive(const GObject* object, std::uint64_t id) {
    // The pointer serves only as a key and is not followed, so it may dangle; the id rejects a
    // newer object at the same address.
    const auto it = Live().find(object);
    return it != Live().end() && it->second == id;
}

bool IsAlive(const GObject* object) { return Live().count(object) != 0; }

void Clear() {
    // Emptied through a local map, because a dispose hook may call Adopt or Take while objects are
    // being destroyed; what it adopts stays in the list.
    auto free = std::move(Free());
    Free().clear();
    free.clear();
}

std::size_t freeCount() { return Free().size(); }

}  // namespace Objects

}  // namespace Gui
