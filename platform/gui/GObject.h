#pragma once
// The widgets: the object base, controllers, components and the leaf kinds. A component owns its
// children; an object outside any component is owned by the free list of Objects until it is added
// somewhere or disposed. Every object has an id unique for the run; a disposed object is destroyed
// at once and its dispose hook tells whoever holds handles of it (the Lua exports).
// Main thread only.
#include "gui/Font.h"
#include "gui/GoWrapper.h"
#include "gui/Types.h"
#include "host/Texture.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Host {
class GameObject;
}

namespace Gui {

class GComponent;
class GObject;
class UIPackage;
struct DrawList;

enum class ObjectKind { Component, Image, Text, Button, Progress, Loader, Graph, List };
const char* KindName(ObjectKind kind);

// A region of a texture: an atlas sprite, an outside texture, or nothing.
struct SpriteRef {
    std::shared_ptr<const Host::Texture2D> texture;
    Rect uv;               // 0..1, v up
    float border[4] = {};  // nine-slice borders in units: left, top, right, bottom
    bool Valid() const { return texture != nullptr; }
};

// Which parent edges a child follows when the parent is resized.
enum Relation : unsigned {
    RelRight = 1,    // keeps its distance to the right edge
    RelBottom = 2,   // keeps its distance to the bottom edge
    RelWidth = 4,    // grows with the parent's width
    RelHeight = 8,   // grows with the parent's height
    RelCenter = 16,  // keeps centred horizontally
    RelMiddle = 32,  // keeps centred vertically
};

class Controller {
public:
    Controller(std::string name, std::vector<std::string> pages);
    std::uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<std::string>& pages() const { return pages_; }
    int selectedIndex() const { return selected_; }
    std::string selectedPage() const;
    // Out of range: logged, nothing changes. A change updates the owner's children, then calls onChanged.
    void SetSelectedIndex(int index);
    void SetSelectedPage(std::string_view page);
    GComponent* owner() const { return owner_; }

    std::function<void(Controller&)> onChanged;

private:
    friend class GComponent;
    friend class UIPackage;
    std::uint64_t id_;
    std::string name_;
    std::vector<std::string> pages_;
    int selected_ = 0;
    GComponent* owner_ = nullptr;
};

class GObject {
public:
    explicit GObject(ObjectKind kind);
    virtual ~GObject();
    GObject(const GObject&) = delete;
    GObject& operator=(const GObject&) = delete;

    ObjectKind kind() const { return kind_; }
    std::uint64_t id() const { return id_; }
    std::string name;
    const std::string& resourceURL() const { return url_; }

    float x() const { return x_; }
    float y() const { return y_; }
    float width() const { return w_; }
    float height() const { return h_; }
    void SetXY(float x, float y);
    void SetSize(float w, float h);
    float scaleX = 1.0f, scaleY = 1.0f;
    float pivotX = 0.0f, pivotY = 0.0f;
    float alpha = 1.0f;
    bool visible = true;
    bool touchable = true;
    unsigned relations = 0;
    // Shown only on these pages of this controller of the parent (empty: always).
    std::string gearController;
    std::vector<int> gearPages;
    std::any data;

    GComponent* parent() const { return parent_; }
    // Visible, on a shown page, and so is every ancestor up to a root.
    bool onStage() const;
    bool shownByGear() const { return gearShown_; }

    // Points between this object's units and the root's (design units, y down).
    Vec2 LocalToGlobal(Vec2 p) const;
    Vec2 GlobalToLocal(Vec2 p) const;
    // This object's box in root units (axis-aligned; rotations are not supported).
    Rect GlobalRect() const;
    // Fills the parent (or the root when it has none): size and position.
    void MakeFullScreen();

    // Clicked: a press and a release inside it. Replaces any earlier handler when set.
    std::function<void(GObject&)> onClick;
    // Whether a press on this object or a child starts a click on this object.
    virtual bool clickable() const { return static_cast<bool>(onClick); }

    // Removes it from its parent and destroys it (with its children); handles report it gone.
    void Dispose();

    // Adds this object's quads to the frame's draw list.
    virtual void Draw(DrawList& list, const Rect* clip, float parentAlpha) const;
    // Called by the parent after a size change.
    virtual void OnSizeChanged(float dw, float dh);
    // Called after a package made it: the package's settings for this kind.
    virtual GComponent* asComponent() { return nullptr; }

    // Told when any object is destroyed, with the object (still valid during the call).
    static inline std::function<void(GObject&)> disposeHook;

protected:
    friend class GComponent;
    friend class UIPackage;
    friend class GRoot;
    ObjectKind kind_;
    std::uint64_t id_;
    float x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    GComponent* parent_ = nullptr;
    bool gearShown_ = true;
    std::string url_;
};

class GImage : public GObject {
public:
    GImage() : GObject(ObjectKind::Image) {}
    SpriteRef sprite;
    Rgba color;
    // The part shown from the left, 0..1 (progress bars).
    float fillAmount = 1.0f;
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;
};

class GTextField : public GObject {
public:
    GTextField() : GObject(ObjectKind::Text) { touchable = false; }
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    Rgba color{0, 0, 0, 255};
    AlignType align = AlignType::Left;
    VertAlignType valign = VertAlignType::Top;
    bool wrap = false;
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;
    void OnSizeChanged(float dw, float dh) override;
    // The laid-out glyphs, in the field's units (for tests).
    const std::vector<GlyphQuad>& glyphs() const;

private:
    std::string text_;
    int fontSize_ = 24;
    mutable std::vector<GlyphQuad> glyphs_;
    mutable bool layoutDirty_ = true;
    mutable std::uint32_t atlasGeneration_ = 0;
};

class GGraph : public GObject {
public:
    GGraph() : GObject(ObjectKind::Graph) {}
    // A filled rectangle; alpha 0 draws nothing.
    Rgba fill{0, 0, 0, 0};
    // The scene object shown inside this widget (a UI-hosted effect), through its wrapper; setting
    // one replaces (and drops) the earlier wrapper. Null: nothing hosted.
    GoWrapper* wrapper() const { return wrapper_.get(); }
    void SetNativeObject(std::unique_ptr<GoWrapper> wrapper);
    ~GGraph() override;
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;

private:
    std::unique_ptr<GoWrapper> wrapper_;
};

class GLoader : public GObject {
public:
    GLoader() : GObject(ObjectKind::Loader) {}
    ~GLoader() override;
    const std::string& url() const { return loaderUrl_; }
    // "ui://..." shows the package item; any other text is an outside image (LoadExternal).
    void SetURL(std::string url);
    // Shows a texture region made by the program; the url is cleared.
    void SetTexture(const SpriteRef& texture);
    Rgba color;
    // The texture shown, if any.
    const SpriteRef& content() const { return content_; }
    // Takes the size of an outside image when it arrives.
    bool autoSize = false;
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;

    // What packages make for their loaders: a subclass that loads outside images, when set.
    using Creator = std::function<std::unique_ptr<GLoader>()>;
    static void SetLoaderExtension(Creator creator);
    static std::unique_ptr<GLoader> Create();

protected:
    // An outside image: subclasses load it and answer with OnExternalLoaded or OnExternalFailed.
    virtual void LoadExternal();
    virtual void FreeExternal(const SpriteRef&) {}
    void OnExternalLoaded(std::shared_ptr<const Host::Texture2D> texture);
    void OnExternalFailed();

private:
    std::string loaderUrl_;
    SpriteRef content_;
    bool external_ = false;
    bool programTexture_ = false;  // content_ came from SetTexture
};

class GComponent : public GObject {
public:
    GComponent() : GObject(ObjectKind::Component) {}
    explicit GComponent(ObjectKind kind) : GObject(kind) {}
    ~GComponent() override;
    GComponent* asComponent() override { return this; }

    int numChildren() const { return static_cast<int>(children_.size()); }
    GObject* GetChildAt(int index) const;
    GObject* GetChild(std::string_view name) const;
    // "a.b.c": each step a child of the previous step's component.
    GObject* GetChildByPath(std::string_view path) const;
    // Takes the object from wherever it is (its parent or the free list); adding it twice moves it to the top.
    virtual void AddChild(GObject& child);
    void AddChildAt(GObject& child, int index);
    // The child goes back to the free list (alive, not shown).
    void RemoveChild(GObject& child);
    // Every child is destroyed.
    void RemoveChildren();

    Controller* GetController(std::string_view name) const;
    Controller& AddController(std::string name, std::vector<std::string> pages);
    const std::vector<std::unique_ptr<Controller>>& controllers() const { return controllers_; }

    // Children outside the component's box are cut.
    bool clip = false;

    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;
    void OnSizeChanged(float dw, float dh) override;
    // Applies the controllers' pages to the children's gears.
    void ApplyControllers();

protected:
    void DrawChildren(DrawList& list, const Rect* clip, float parentAlpha, Vec2 offset = {}) const;
    friend class GObject;
    friend class GRoot;
    std::unique_ptr<GObject> Detach(GObject& child);
    std::vector<std::unique_ptr<GObject>> children_;
    std::vector<std::unique_ptr<Controller>> controllers_;
};

class GButton : public GComponent {
public:
    GButton() : GComponent(ObjectKind::Button) {}
    SpriteRef upSprite, downSprite, selectedSprite;
    // The title is the child text "title"; the icon the child loader "icon".
    std::string title() const;
    void SetTitle(std::string text);
    void SetIcon(std::string url);
    bool selected() const { return selected_; }
    void SetSelected(bool on);
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // A toggle button flips its selection on each click.
    bool toggle = false;
    bool clickable() const override { return enabled_; }
    // Pressed (drawn darker) while a pointer is down on it.
    void SetPressed(bool on);
    bool pressed() const { return pressed_; }
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;

private:
    bool selected_ = false, enabled_ = true, pressed_ = false;
};

class GProgressBar : public GComponent {
public:
    GProgressBar() : GComponent(ObjectKind::Progress) {}
    double value() const { return value_; }
    double max() const { return max_; }
    void SetValue(double v);
    void SetMax(double m);
    // The child image "bar" shows the fraction; the child text "title", when present, the percent.

private:
    void Update();
    double value_ = 0, max_ = 100;
};

class GList : public GComponent {
public:
    GList() : GComponent(ObjectKind::List) { clip = true; }
    // The component each item is made from ("ui://..."), the gap between items.
    std::string defaultItem;
    float lineGap = 0.0f;
    // Fills the list with n items from the template, in order; each goes through itemRenderer.
    void SetNumItems(int n);
    int numItems() const { return numChildren(); }
    GObject* AddItemFromPool();
    void RemoveChildrenToPool();
    std::function<void(int index, GObject& item)> itemRenderer;
    std::function<void(GObject& item)> onClickItem;

    // Vertical scrolling: 0 at the top, at most the content's height minus the view's.
    float scrollPos() const { return scroll_; }
    void SetScrollPos(float y);
    float contentHeight() const;
    void ScrollToView(int index);
    void Draw(DrawList& list, const Rect* clip, float parentAlpha) const override;
    void AddChild(GObject& child) override;

private:
    friend class GRoot;
    void Layout();
    float scroll_ = 0.0f;
    std::vector<std::unique_ptr<GObject>> pool_;
};

// The free list: objects made by packages and not yet placed anywhere. Disposing one destroys it.
namespace Objects {
GObject& Adopt(std::unique_ptr<GObject> object);
std::unique_ptr<GObject> Take(GObject& object);
bool IsFree(const GObject& object);
// Whether this object is alive (in a tree or in the free list), by pointer and id.
bool IsAlive(const GObject* object, std::uint64_t id);
bool IsAlive(const GObject* object);
// Destroys every free object (the packages are gone, a restart).
void Clear();
std::size_t freeCount();
}  // namespace Objects

}  // namespace Gui
