/*
 * Publishes the native widgets to Lua as methods on the "Gui" module and carries widget events
 * back to script functions. A script's Gui.OnClick or similar call stores its function in
 * Gui._handlers under the widget's id, then calls ListenEvent so that a native callback is
 * installed. When the widget fires, that callback calls Send, which passes the id, event name and
 * any extra values to Gui.Dispatch, and Dispatch looks the function up again. Both directions rely
 * on the shared pointer current, set by RegisterGuiExports and cleared by ReleaseGuiExports, which
 * has to run before the Lua state is destroyed.
 */
#include "app/GuiExports.h"

#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace UI {

namespace {

// The state that receives events, borrowed and not owned. While it is null, Send and the dispose
// hook return without doing anything, so widgets may outlive the state.
LuaBind::LuaState* current = nullptr;

// The Lua side of the events: handlers by widget id, called by Gui.Dispatch.
constexpr const char* kPrelude = R"lua(
Gui._handlers = {}
local function set(event, obj, fn)
    local id = obj:GetId()
    local h = Gui._handlers[id]
    if not h then h = {}; Gui._handlers[id] = h end
    h[event] = fn
    h.obj = obj
    obj:ListenEvent(event, fn ~= nil)
end
function Gui.OnClick(obj, fn) set("onClick", obj, fn) end
function Gui.OnRenderItem(list, fn) set("onRenderItem", list, fn) end
function Gui.OnClickItem(list, fn) set("onClickItem", list, fn) end
function Gui.OnChanged(ctrl, fn) set("onChanged", ctrl, fn) end
function Gui.Dispatch(id, event, a, b)
    if event == "dispose" then Gui._handlers[id] = nil; return end
    local h = Gui._handlers[id]
    local fn = h and h[event]
    if not fn then return end
    local obj = h.obj
    if event == "onRenderItem" then
        fn(a, obj:GetChildAt(a))
    elseif event == "onClickItem" then
        for i = 0, obj:NumChildren() - 1 do
            local item = obj:GetChildAt(i)
            if item:GetId() == a then fn(item) return end
        end
    else
        fn(obj)
    end
end
)lua";

// Downcasts by the kind tag, not by RTTI. The compiler cannot check that T belongs to kind, so
// each caller must pass a matching pair, such as GList with ObjectKind::List; a wrong pair would
// pass the test and make the static_cast invalid.
template <class T>
T& As(Gui::GObject& o, Gui::ObjectKind kind) {
    // The test is for equality, so a different kind ends in an exception that names the widget
    // instead of a bad cast.
    if (o.kind() != kind) throw std::runtime_error("GObject '" + o.name + "' is not a " + Gui::KindName(kind));
    return static_cast<T&>(o);
}

// Used by the child and controller methods, which make sense only for containers. A plain widget
// throws here, before the operation starts.
Gui::GComponent& Comp(Gui::GObject& o) {
    if (auto* c = o.asComponent()) return *c;
    throw std::runtime_error("GObject '" + o.name + "' is not a component");
}

// Finds the text field behind a widget, with three outcomes: a text widget is its own field, a
// button lends its "title" child, and other kinds throw. Null means a button whose title is absent
// or is not a text widget. Callers have to test for it: GetText then returns an empty string, and
// the setters do nothing.
Gui::GTextField* TextOf(Gui::GObject& o) {
    if (o.kind() == Gui::ObjectKind::Text) return &static_cast<Gui::GTextField&>(o);
    if (o.kind() == Gui::ObjectKind::Button) {
        auto* t = static_cast<Gui::GButton&>(o).GetChild("title");
        if (t && t->kind() == Gui::ObjectKind::Text) return static_cast<Gui::GTextField*>(t);
        return nullptr;
    }
    throw std::runtime_error("GObject '" + o.name + "' has no text");
}

// Builds the argument list for Gui.Dispatch(id, event, a, b), with extra filling a and b in order.
// For example, Send(7, "onRenderItem", {2}) arrives as id 7 with a = 2 and b = nil.
void Send(std::uint64_t id, const char* event, std::vector<LuaBind::LuaValue> extra = {}) {
    if (!current) return;
    // The id is cast to a signed 64-bit integer exactly as GetId does it. The two casts must stay
    // alike, because the Lua handler table is keyed by GetId and searched with this value.
    std::vector<LuaBind::LuaValue> args{LuaBind::LuaValue(static_cast<std::int64_t>(id)), LuaBind::LuaValue(event)};
    for (auto& v : extra) args.push_back(std::move(v));
    current->Call("Gui.Dispatch", args);
}

}  // namespace

// Clearing the pointer is enough to silence callbacks still installed on widgets: they hold only
// an id and end in Send, which then returns at once. The hook is cleared too, so later disposals
// no longer enter this code.
void ReleaseGuiExports() {
    current = nullptr;
    Gui::GObject::disposeHook = nullptr;
}

// Calling this again with another state redirects events to that state. Callbacks installed
// earlier stay on their widgets, but Dispatch ignores an id for which the new state has no
// handler.
void RegisterGuiExports(LuaBind::LuaState& lua) {
    current = &lua;
    // Runs when a widget is disposed. It releases the state's hold on the object by address, then
    // sends "dispose", for which Dispatch calls no script function and just drops the handler
    // entry. Without that, the entry would keep its functions and its obj reference for a widget
    // that is gone.
    Gui::GObject::disposeHook = [](Gui::GObject& o) {
        if (!current) return;
        current->ReleaseObject(&o);
        Send(o.id(), "dispose");
    };
    auto m = lua.ExportModule("Gui");
    using Gui::GObject;
    // These functions take package and item names rather than a package object: AddPackage hands
    // back the name and GetByName a boolean, so no package pointer reaches the scripts.
    m.Class<Gui::UIPackage>("UIPackage")
        .Function("AddPackage",
                  [](const std::string& path) -> std::optional<std::string> {
                      if (auto* p = Gui::UIPackage::AddPackage(path)) return p->name();
                      return std::nullopt;
                  })
        .Function("GetByName", [](const std::string& n) { return Gui::UIPackage::GetByName(n) != nullptr; })
        .Function("RemovePackage", [](const std::string& n) { Gui::UIPackage::RemovePackage(n); })
        .Function("CreateObject",
                  [](const std::string& p, const std::string& c) { return Gui::UIPackage::CreateObject(p, c); })
        .Function("CreateObjectFromURL", [](const std::string& u) { return Gui::UIPackage::CreateObjectFromURL(u); })
        .Function("GetItemURL",
                  [](const std::string& p, const std::string& i) { return Gui::UIPackage::GetItemURL(p, i); })
        .Function("GetString", [](const std::string& id) -> std::optional<std::string> {
            // The string is copied into the result, so Lua does not depend on the package's own
            // storage; an unknown id gives an empty optional instead of an empty string.
            if (const std::string* s = Gui::UIPackage::GetString(id)) return *s;
            return std::nullopt;
        });
    // inst is returned as a GObject pointer, so scripts use the ordinary GObject methods on the
    // root, while popups and the modal wait are functions of this class.
    m.Class<Gui::GRoot>("GRoot")
        .Property("inst", []() -> GObject* { return &Gui::GRoot::inst(); })
        .Function("ShowModalWait", [] { Gui::GRoot::inst().ShowModalWait(); })
        .Function("CloseModalWait", [] { Gui::GRoot::inst().CloseModalWait(); })
        .Function("ShowPopup", [](GObject& o) { Gui::GRoot::inst().ShowPopup(o); })
        .Function("HidePopup", [](GObject& o) { Gui::GRoot::inst().HidePopup(o); })
        .Function("GlobalToLocal", [](double x, double y) {
            const Gui::Vec2 p = Gui::GRoot::inst().WindowToRoot({static_cast<float>(x), static_cast<float>(y)});
            return std::tuple<double, double>(p.x, p.y);
        });
    // A texture region made by the program (a boss icon), for a loader's SetTexture.
    m.Class<Gui::SpriteRef>("NTexture").Method("IsValid", [](Gui::SpriteRef& t) { return t.Valid(); });
    m.Class<Gui::Controller>("Controller")
        .LiveCheck([](const Gui::Controller*) { return true; })
        .Method("GetName", [](Gui::Controller& c) { return c.name(); })
        .Method("GetId", [](Gui::Controller& c) { return static_cast<std::int64_t>(c.id()); })
        .Method("GetSelectedIndex", [](Gui::Controller& c) { return c.selectedIndex(); })
        .Method("SetSelectedIndex", [](Gui::Controller& c, int i) { c.SetSelectedIndex(i); })
        .Method("GetSelectedPage", [](Gui::Controller& c) { return c.selectedPage(); })
        .Method("SetSelectedPage", [](Gui::Controller& c, const std::string& p) { c.SetSelectedPage(p); })
        .Method("GetPageCount", [](Gui::Controller& c) { return c.pageCount(); })
        .Method("ListenEvent", [](Gui::Controller& c, const std::string& event, bool on) {
            // Rejects a misspelt event name with an error; otherwise the script would wait for an
            // event that never comes.
            if (event != "onChanged") throw std::runtime_error("Controller has no event " + event);
            // The callback captures the id by value, since the id is all that Dispatch needs to
            // find the handler.
            const std::uint64_t id = c.id();
            c.onChanged =
                on ? std::function<void(Gui::Controller&)>([id](Gui::Controller&) { Send(id, "onChanged"); }) : nullptr;
        });
    // Every widget kind shares this one Lua class, so methods for a particular kind check it at
    // call time through As, Comp or TextOf; a new method of that sort needs the same check. The
    // live check accepts the root by address, whether or not Objects lists it. SetAlpha replaces
    // NaN with 1 before clamping, because std::clamp cannot order NaN; 1.5 becomes 1.
    m.Class<GObject>("GObject")
        .LiveCheck([](const GObject* o) { return Gui::Objects::IsAlive(o) || o == &Gui::GRoot::inst(); })
        .Method("GetId", [](GObject& o) { return static_cast<std::int64_t>(o.id()); })
        .Method("GetName", [](GObject& o) { return o.name; })
        .Method("GetKind", [](GObject& o) { return std::string(Gui::KindName(o.kind())); })
        .Method("GetX", [](GObject& o) { return o.x(); })
        .Method("GetY", [](GObject& o) { return o.y(); })
        .Method("SetXY", [](GObject& o, float x, float y) { o.SetXY(x, y); })
        .Method("GetWidth", [](GObject& o) { return o.width(); })
        .Method("GetHeight", [](GObject& o) { return o.height(); })
        .Method("SetSize", [](GObject& o, float w, float h) { o.SetSize(w, h); })
        .Method("SetScale",
                [](GObject& o, float x, float y) { o.scaleX = Gui::ClampExtent(x), o.scaleY = Gui::ClampExtent(y); })
        .Method("SetPivot",
                [](GObject& o, float x, float y) { o.pivotX = Gui::ClampExtent(x), o.pivotY = Gui::ClampExtent(y); })
        .Method("GetAlpha", [](GObject& o) { return o.alpha; })
        .Method("SetAlpha", [](GObject& o, float a) { o.alpha = std::isnan(a) ? 1.0f : std::clamp(a, 0.0f, 1.0f); })
        .Method("IsVisible", [](GObject& o) { return o.visible; })
        .Method("SetVisible", [](GObject& o, bool v) { o.visible = v; })
        .Method("IsTouchable", [](GObject& o) { return o.touchable; })
        .Method("SetTouchable", [](GObject& o, bool v) { o.touchable = v; })
        .Method("GetData",
                [](GObject& o) {
                    // The pointer form of any_cast gives null instead of throwing, so data that is
                    // unset or holds some other native type reads as a default LuaValue.
                    const auto* v = std::any_cast<LuaBind::LuaValue>(&o.data);
                    return v ? *v : LuaBind::LuaValue();
                })
        .Method("SetData", [](GObject& o, LuaBind::LuaValue v) { o.data = std::move(v); })
        .Method("GetParent", [](GObject& o) -> GObject* { return o.parent(); })
        .Method("GlobalToLocal",
                [](GObject& o, float x, float y) {
                    // The point is returned as a tuple of two numbers, x then y, not as a vector
                    // object.
                    const auto p = o.GlobalToLocal({x, y});
                    return std::tuple<double, double>(p.x, p.y);
                })
        .Method("LocalToGlobal",
                [](GObject& o, float x, float y) {
                    const auto p = o.LocalToGlobal({x, y});
                    return std::tuple<double, double>(p.x, p.y);
                })
        .Method("MakeFullScreen", [](GObject& o) { o.MakeFullScreen(); })
        .Method("Dispose",
                [](GObject& o) {
                    // Scripts can get the root through GRoot.inst, and the rest of the UI hangs
                    // from it, so it is refused before Dispose starts.
                    if (&o == &Gui::GRoot::inst()) throw std::runtime_error("the root cannot be disposed");
                    o.Dispose();
                })
        .Method("GetChild", [](GObject& o, const std::string& n) { return Comp(o).GetChild(n); })
        .Method("GetChildByPath", [](GObject& o, const std::string& p) { return Comp(o).GetChildByPath(p); })
        .Method("GetChildAt", [](GObject& o, int i) { return Comp(o).GetChildAt(i); })
        .Method("NumChildren", [](GObject& o) { return Comp(o).numChildren(); })
        .Method("AddChild", [](GObject& o, GObject& c) { Comp(o).AddChild(c); })
        .Method("RemoveChild", [](GObject& o, GObject& c) { Comp(o).RemoveChild(c); })
        .Method("RemoveChildren", [](GObject& o) { Comp(o).RemoveChildren(); })
        .Method("GetController", [](GObject& o, const std::string& n) { return Comp(o).GetController(n); })
        .Method("GetText",
                [](GObject& o) {
                    auto* t = TextOf(o);
                    return t ? t->text() : std::string();
                })
        .Method("SetText",
                [](GObject& o, const std::string& s) {
                    if (auto* t = TextOf(o)) t->SetText(s);
                })
        .Method("SetColor",
                [](GObject& o, const std::string& c) {
                    // The colour is parsed before the text field is looked up, so a malformed
                    // colour raises an error even on a button that has no title.
                    auto color = Gui::ParseColor(c);
                    if (!color) throw std::runtime_error("not a colour: " + c);
                    if (auto* t = TextOf(o)) t->color = *color;
                })
        .Method("SetFontSize",
                [](GObject& o, int n) {
                    if (auto* t = TextOf(o)) t->SetFontSize(n);
                })
        .Method("IsSelected", [](GObject& o) { return As<Gui::GButton>(o, Gui::ObjectKind::Button).selected(); })
        .Method("SetSelected", [](GObject& o, bool v) { As<Gui::GButton>(o, Gui::ObjectKind::Button).SetSelected(v); })
        .Method("IsEnabled", [](GObject& o) { return As<Gui::GButton>(o, Gui::ObjectKind::Button).enabled(); })
        .Method("SetEnabled", [](GObject& o, bool v) { As<Gui::GButton>(o, Gui::ObjectKind::Button).SetEnabled(v); })
        .Method("SetIcon",
                [](GObject& o, const std::string& u) { As<Gui::GButton>(o, Gui::ObjectKind::Button).SetIcon(u); })
        .Method("GetValue", [](GObject& o) { return As<Gui::GProgressBar>(o, Gui::ObjectKind::Progress).value(); })
        .Method("SetValue",
                [](GObject& o, double v) { As<Gui::GProgressBar>(o, Gui::ObjectKind::Progress).SetValue(v); })
        .Method("GetMax", [](GObject& o) { return As<Gui::GProgressBar>(o, Gui::ObjectKind::Progress).max(); })
        .Method("SetMax", [](GObject& o, double v) { As<Gui::GProgressBar>(o, Gui::ObjectKind::Progress).SetMax(v); })
        .Method("GetURL", [](GObject& o) { return As<Gui::GLoader>(o, Gui::ObjectKind::Loader).url(); })
        .Method("SetURL",
                [](GObject& o, const std::string& u) { As<Gui::GLoader>(o, Gui::ObjectKind::Loader).SetURL(u); })
        .Method("SetTexture",
                [](GObject& o, const Gui::SpriteRef& t) { As<Gui::GLoader>(o, Gui::ObjectKind::Loader).SetTexture(t); })
        .Method("SetNumItems", [](GObject& o, int n) { As<Gui::GList>(o, Gui::ObjectKind::List).SetNumItems(n); })
        .Method("GetNumItems", [](GObject& o) { return As<Gui::GList>(o, Gui::ObjectKind::List).numItems(); })
        .Method("AddItemFromPool",
                [](GObject& o) { return As<Gui::GList>(o, Gui::ObjectKind::List).AddItemFromPool(); })
        .Method("RemoveChildrenToPool",
                [](GObject& o) { As<Gui::GList>(o, Gui::ObjectKind::List).RemoveChildrenToPool(); })
        .Method("ScrollToView", [](GObject& o, int i) { As<Gui::GList>(o, Gui::ObjectKind::List).ScrollToView(i); })
        .Method("GetScrollPos", [](GObject& o) { return As<Gui::GList>(o, Gui::ObjectKind::List).scrollPos(); })
        .Method("SetScrollPos", [](GObject& o, float y) { As<Gui::GList>(o, Gui::ObjectKind::List).SetScrollPos(y); })
        .Method("ListenEvent", [](GObject& o, const std::string& event, bool on) {
            // Called by the prelude's set function with on = (fn ~= nil), so passing nil as the
            // handler also removes the native callback. Each event has one slot per widget, both
            // here and in the Lua table, so a second handler replaces the first.
            const std::uint64_t id = o.id();
            if (event == "onClick") {
                o.onClick = on ? std::function<void(GObject&)>([id](GObject&) { Send(id, "onClick"); }) : nullptr;
                return;
            }
            // onClick works on any widget, but the remaining events need a list. The kind is
            // checked before the name, so an unknown event on a non-list reports the wrong kind,
            // not the unknown event.
            auto& list = As<Gui::GList>(o, Gui::ObjectKind::List);
            if (event == "onRenderItem") {
                // Only the index is sent, and Dispatch fetches the item with GetChildAt. The item
                // must therefore already be the list's child at that index when the renderer runs:
                // index 2 leads to fn(2, obj:GetChildAt(2)).
                list.itemRenderer = on ? std::function<void(int, GObject&)>([id](int i, GObject&) {
                    // The item handle goes by its id lookup on the Lua side: pass index and item.
                    Send(id, "onRenderItem", {LuaBind::LuaValue(i)});
                })
                                       : nullptr;
            } else if (event == "onClickItem") {
                list.onClickItem = on ? std::function<void(GObject&)>([id](GObject& item) {
                    // The clicked item travels as its id, and Dispatch compares it with GetId of
                    // each child in turn. If the item is no longer a child of the list, no
                    // function is called.
                    Send(id, "onClickItem", {LuaBind::LuaValue(static_cast<std::int64_t>(item.id()))});
                })
                                      : nullptr;
            } else {
                throw std::runtime_error("GObject has no event " + event);
            }
        });
    // Has to come after the exports, because the script adds its functions to the existing Gui
    // table. It also starts with an empty _handlers table. Widgets and controllers share that
    // table, so their ids must not overlap.
    lua.DoString(kPrelude, "GuiPrelude");
}

}  // namespace UI
