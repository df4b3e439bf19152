/*
 * Reads JSON descriptions of sprites and components, checks them before use and builds widget
 * trees from them on demand. The AddPackage overloads feed one another: a path opens a bundle, a
 * bundle yields the text and the atlas, and Parse turns these into a package that is kept in a
 * table under its name. Creation parses a component's stored text again and leans on the checks
 * made by Parse, so a key read there needs its check here. Texts come from a second shared table,
 * which must be filled before the widgets that use it are made.
 */
#include "gui/UIPackage.h"

#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "host/Debug.h"
#include "host/Files.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <set>
#include <unordered_map>

namespace Gui {

namespace {

using Json = nlohmann::json;

// Built on the first call and shared by the static methods. The packages sit behind unique_ptr, so
// a raw pointer handed out stays good until its package is removed. std::less<> allows a lookup by
// string_view without making a string.
std::map<std::string, std::unique_ptr<UIPackage>, std::less<>>& Packages() {
    static std::map<std::string, std::unique_ptr<UIPackage>, std::less<>> packages;
    return packages;
}
std::unordered_map<std::string, std::string>& Strings() {
    static std::unordered_map<std::string, std::string> strings;
    return strings;
}

// Thrown by the checks below with a message that names the faulty place. Parse turns it into its
// error text, and Create catches it as a std::exception.
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refuses numbers beyond kMaxExtent on either side, the limit itself being allowed. The test is
// made on the double, before the value is narrowed to float.
float Number(const Json& j, const std::string& where) {
    if (!j.is_number()) throw Invalid(where + " is not a number");
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > kMaxExtent) throw Invalid(where + " is out of range");
    return static_cast<float>(v);
}

// Leaves out untouched when the key is absent, so the caller's preset values act as the default. A
// key that is present must hold exactly two numbers in range.
void Pair(const Json& j, const char* key, const std::string& where, float out[2]) {
    if (!j.contains(key)) return;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 2) throw Invalid(where + "." + key + " is not a pair");
    out[0] = Number(v[0], where + "." + key), out[1] = Number(v[1], where + "." + key);
}

// The fallback stands in only for an absent key. An empty text that is present is returned as it
// is, so callers that need a name test for empty themselves.
std::string Text(const Json& j, const char* key, const std::string& where, std::string fallback = {}) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_string()) throw Invalid(where + "." + key + " is not a text");
    return j[key].get<std::string>();
}

// An absent key gives the fallback, but a key with a malformed colour throws instead of falling
// back.
Rgba ColorOf(const Json& j, const char* key, const std::string& where, Rgba fallback) {
    if (!j.contains(key)) return fallback;
    auto c = ParseColor(Text(j, key, where));
    if (!c) throw Invalid(where + "." + key + " is not a colour");
    return *c;
}

const std::set<std::string>& Kinds() {
    static const std::set<std::string> kinds{"component", "image",  "text",  "button",
                                             "progress",  "loader", "graph", "list"};
    return kinds;
}

// Turns the edge names into a bit mask, so a name listed twice changes nothing: ["right", "width"]
// gives RelRight | RelWidth. The check calls it for its exceptions alone, and creation calls it
// again for the value.
unsigned RelationsOf(const Json& j, const std::string& where) {
    unsigned r = 0;
    if (!j.contains("relations")) return r;
    if (!j["relations"].is_array()) throw Invalid(where + ".relations is not a list");
    static const std::map<std::string, unsigned> names{{"right", RelRight},   {"bottom", RelBottom},
                                                       {"width", RelWidth},   {"height", RelHeight},
                                                       {"center", RelCenter}, {"middle", RelMiddle}};
    for (const Json& n : j["relations"]) {
        const auto it = n.is_string() ? names.find(n.get<std::string>()) : names.end();
        if (it == names.end()) throw Invalid(where + ".relations names no edge");
        r |= it->second;
    }
    return r;
}

// Parses "ui://{package}/{item}" or "ui://{packageId}{itemId}" into the package and item.
bool SplitURL(std::string_view url, const UIPackage*& package, std::string& item) {
    if (!url.starts_with("ui://")) return false;
    url.remove_prefix(5);
    // A slash marks the form by names. The item is not looked up here: true means only that the
    // package is loaded, and Create or GetSprite finds out whether the item exists.
    if (const auto slash = url.find('/'); slash != std::string_view::npos) {
        package = UIPackage::GetByName(url.substr(0, slash));
        item = std::string(url.substr(slash + 1));
        return package != nullptr;
    }
    for (const auto& [n, p] : Packages())
        if (!p->id().empty() && url.starts_with(p->id())) {
            const std::string_view id = url.substr(p->id().size());
            for (const auto& [cn, c] : p->components())
                if (c.id == id) return package = p.get(), item = cn, true;
            // Components are tried before sprites, so a component wins when both carry the same
            // id. The caller gets the item's name, not its id, because the package's maps are
            // keyed by name.
            for (const auto& [sn, s] : p->sprites())
                if (s.id == id) return package = p.get(), item = sn, true;
        }
    return false;
}

// The values the widget factory reads as they are, by the kind they must be.
void CheckKinds(const Json& j, const std::string& where) {
    for (const char* key : {"visible", "touchable", "wrap", "toggle", "clip"})
        if (j.contains(key) && !j[key].is_boolean()) throw Invalid(where + "." + key + " is not true or false");
    // Number is called for its exceptions; the value is dropped.
    for (const char* key : {"lineGap", "max", "value", "selected"})
        if (j.contains(key)) Number(j[key], where + "." + key);
    for (const char* key : {"text", "textId", "url", "title", "icon", "align", "valign", "item", "type"})
        if (j.contains(key) && !j[key].is_string()) throw Invalid(where + "." + key + " is not a text");
}

// Checks one component and, through "src", those nested in it. stack holds the names on the path
// from the component where the check began, and it serves both the depth limit and the search for
// cycles. A throw leaves the name on the stack, which does no harm because Parse starts each
// top-level component with a fresh one.
void CheckComponent(const UIPackage& pkg, const std::string& name, const Json& c, bool source,
                    std::vector<std::string>& stack) {
    if (static_cast<int>(stack.size()) >= kMaxNesting)
        throw Invalid(name + " nests deeper than " + std::to_string(kMaxNesting));
    stack.push_back(name);
    const std::string where = pkg.name() + "/" + name;
    if (!c.is_object()) throw Invalid(where + " is not an object");
    CheckKinds(c, where);
    float size[2] = {};
    Pair(c, "size", where, size);
    // Collected before the children are looked at, because a child's gear may name only a
    // controller of this same component.
    std::set<std::string> controllers;
    if (c.contains("controllers")) {
        if (!c["controllers"].is_array()) throw Invalid(where + ".controllers is not a list");
        for (const Json& ctrl : c["controllers"]) {
            if (!ctrl.is_object()) throw Invalid(where + " has a controller that is no object");
            const std::string n = Text(ctrl, "name", where + ".controller");
            if (n.empty()) throw Invalid(where + " has a controller without a name");
            CheckKinds(ctrl, where + ".controller " + n);
            if (!controllers.insert(n).second) throw Invalid(where + " names controller " + n + " twice");
            // At least one page is required, since creation clamps the selected index to the range
            // from 0 to the page count less one, and that range must not be empty.
            if (!ctrl.contains("pages") || !ctrl["pages"].is_array() || ctrl["pages"].empty())
                throw Invalid(where + ".controller " + n + " has no pages");
            for (const Json& p : ctrl["pages"])
                if (!p.is_string()) throw Invalid(where + ".controller " + n + " has a page that is no text");
        }
    }
    // One branch is a temporary, so the conditional makes a new value, a copy when the key exists,
    // and the reference keeps it alive to the end of the function.
    const Json& children = c.contains("children") ? c["children"] : Json::array();
    if (!children.is_array()) throw Invalid(where + ".children is not a list");
    if (children.size() > kMaxChildren)
        throw Invalid(where + " has more than " + std::to_string(kMaxChildren) + " children");
    std::set<std::string> names;
    for (const Json& ch : children) {
        if (!ch.is_object()) throw Invalid(where + " has a child that is no object");
        const std::string n = Text(ch, "name", where + ".child");
        const std::string at = where + "." + n;
        if (n.empty()) throw Invalid(where + " has a child without a name");
        // Names must differ only among the children of one component; a nested component has a set
        // of its own.
        if (!names.insert(n).second) throw Invalid(where + " names child " + n + " twice");
        const std::string kind = Text(ch, "type", at);
        if (!Kinds().count(kind)) throw Invalid(at + " has unknown type " + kind);
        CheckKinds(ch, at);
        float v[2];
        // The pairs are read into a scratch array for the sake of the checks, and nothing reads v
        // afterwards.
        Pair(ch, "xy", at, v), Pair(ch, "size", at, v), Pair(ch, "scale", at, v), Pair(ch, "pivot", at, v);
        if (ch.contains("alpha")) Number(ch["alpha"], at + ".alpha");
        if (ch.contains("fontSize")) Number(ch["fontSize"], at + ".fontSize");
        RelationsOf(ch, at);
        for (const char* key : {"color", "titleColor", "fill"}) ColorOf(ch, key, at, {});
        // Relies on Parse having read the sprites before it checks the components. The names are
        // looked up in this package alone.
        for (const char* key : {"sprite", "downSprite", "selectedSprite", "barSprite"})
            if (ch.contains(key) && !pkg.sprites().count(Text(ch, key, at)))
                throw Invalid(at + " names missing sprite " + Text(ch, key, at));
        if (ch.contains("gear")) {
            const Json& g = ch["gear"];
            const std::string ctrl = Text(g, "controller", at + ".gear");
            if (!controllers.count(ctrl)) throw Invalid(at + ".gear names missing controller " + ctrl);
            if (!g.contains("pages") || !g["pages"].is_array()) throw Invalid(at + ".gear has no pages");
            // A gear lists pages by index, while a controller lists its pages by name.
            for (const Json& p : g["pages"])
                if (!p.is_number_integer()) throw Invalid(at + ".gear has a page that is no index");
        }
        // A child of type component must have a "src", because the empty name that Text gives for
        // an absent key is refused by the lookup. A button may do without one.
        if (kind == "component" || (kind == "button" && ch.contains("src"))) {
            const std::string src = Text(ch, "src", at);
            const auto it = pkg.components().find(src);
            if (it == pkg.components().end()) throw Invalid(at + " names missing component " + src);
            // If A holds B and B holds A, the check of A reaches B with the stack [A, B], finds A
            // on it and stops there. Without this test the recursion would end only at the depth
            // limit, with a less telling message. Two children with the same src side by side are
            // allowed, because the first is off the stack again when the second is reached.
            if (std::find(stack.begin(), stack.end(), src) != stack.end())
                throw Invalid(at + " nests " + src + " inside itself");
            CheckComponent(pkg, src, Json::parse(it->second.json), source, stack);
        }
        if (kind == "list" && ch.contains("item")) {
            const std::string item = Text(ch, "item", at);
            // A full url may point into another package, so it is let through unresolved. A bare
            // name must be a component of this package, since creation puts this package's name in
            // front of it.
            if (!item.starts_with("ui://") && !pkg.components().count(item))
                throw Invalid(at + " names missing item " + item);
        }
    }
    stack.pop_back();
}

}  // namespace

// Builds a package without registering it, and returns null with the reason in error, if given,
// when a check fails. With source set, a sprite may come without a rect and is then described by
// its size and colours, and the rects are not compared with the atlas.
std::unique_ptr<UIPackage> UIPackage::Parse(std::string_view text, std::shared_ptr<const Host::Texture2D> atlas,
                                            bool source, std::string* error) {
    try {
        // The two flags make bad syntax throw, which the handler below turns into the error text,
        // and make comments in the JSON count as bad syntax.
        const Json d = Json::parse(text, nullptr, true, false);
        if (!d.is_object()) throw Invalid("the description is no object");
        auto pkg = std::make_unique<UIPackage>();
        pkg->name_ = Text(d, "name", "package");
        if (pkg->name_.empty()) throw Invalid("the package has no name");
        // For a package named "Main" an absent id becomes "Main" and an absent atlas name becomes
        // "Main_atlas0".
        pkg->id_ = Text(d, "id", pkg->name_, pkg->name_);
        pkg->atlasName_ = Text(d, "atlas", pkg->name_, pkg->name_ + "_atlas0");
        float size[2] = {UIConfig::designWidth, UIConfig::designHeight};
        Pair(d, "size", pkg->name_, size);
        pkg->width_ = size[0], pkg->height_ = size[1];
        pkg->atlas_ = std::move(atlas);
        if (d.contains("sprites")) {
            if (!d["sprites"].is_object()) throw Invalid(pkg->name_ + ".sprites is no object");
            for (const auto& [n, s] : d["sprites"].items()) {
                const std::string at = pkg->name_ + ".sprites." + n;
                SpriteItem item;
                item.id = Text(s, "id", at, n);
                if (s.contains("rect")) {
                    if (!s["rect"].is_array() || s["rect"].size() != 4) throw Invalid(at + ".rect is not four numbers");
                    for (int i = 0; i < 4; ++i) item.rect[i] = Number(s["rect"][static_cast<std::size_t>(i)], at);
                } else if (!source) {
                    throw Invalid(at + " has no place in the atlas");
                } else {
                    // sz starts at zero, so an absent size fails the lower bound and is refused as
                    // out of range. The size goes into the last two fields of the rect: 64 x 32
                    // sets rect[2] to 64 and rect[3] to 32.
                    float sz[2] = {};
                    Pair(s, "size", at, sz);
                    if (sz[0] < 1 || sz[1] < 1 || sz[0] > 1024 || sz[1] > 1024)
                        throw Invalid(at + ".size is out of range");
                    item.rect[2] = sz[0], item.rect[3] = sz[1];
                    item.fill = Text(s, "fill", at, "#ffffff");
                    // An empty line colour is allowed, whereas fill falls back to opaque white and
                    // must parse.
                    item.line = Text(s, "line", at);
                    if (!ParseColor(item.fill) || (!item.line.empty() && !ParseColor(item.line)))
                        throw Invalid(at + " has a colour that is no colour");
                    if (s.contains("lineWidth")) item.lineWidth = Number(s["lineWidth"], at);
                    if (s.contains("radius")) item.radius = Number(s["radius"], at);
                }
                if (s.contains("border")) {
                    if (!s["border"].is_array() || s["border"].size() != 4)
                        throw Invalid(at + ".border is not four numbers");
                    for (int i = 0; i < 4; ++i) item.border[i] = Number(s["border"][static_cast<std::size_t>(i)], at);
                }
                // Without an atlas there is nothing to measure against, and the rects pass
                // unmeasured. A sprite may touch the edge: in an atlas 512 wide, x 500 with width
                // 12 ends at 512 and passes, while width 13 is refused.
                if (!source && pkg->atlas_) {
                    const float w = static_cast<float>(pkg->atlas_->width()),
                                h = static_cast<float>(pkg->atlas_->height());
                    if (item.rect[0] < 0 || item.rect[1] < 0 || item.rect[0] + item.rect[2] > w ||
                        item.rect[1] + item.rect[3] > h)
                        throw Invalid(at + " lies outside the atlas");
                }
                pkg->sprites_.emplace(n, std::move(item));
            }
        }
        if (!d.contains("components") || !d["components"].is_array())
            throw Invalid(pkg->name_ + " has no component list");
        if (d["components"].size() > kMaxComponents) throw Invalid(pkg->name_ + " has too many components");
        for (const Json& c : d["components"]) {
            const std::string n = Text(c, "name", pkg->name_ + ".component");
            if (n.empty()) throw Invalid(pkg->name_ + " has a component without a name");
            if (pkg->components_.count(n)) throw Invalid(pkg->name_ + " names component " + n + " twice");
            // The component is kept as text, which the check below and each creation parse anew.
            // Its id defaults to its name.
            pkg->components_.emplace(n, ComponentItem{Text(c, "id", pkg->name_ + "/" + n, n), c.dump()});
        }
        // Runs only when the map is complete, so that a component may nest one that stands later
        // in the list. Each component is checked as a root of its own, including those that others
        // nest.
        for (const auto& [n, c] : pkg->components_) {
            std::vector<std::string> stack;
            CheckComponent(*pkg, n, Json::parse(c.json), source, stack);
        }
        return pkg;
    } catch (const Json::exception& e) {
        if (error) *error = std::string("not a valid description: ") + e.what();
    } catch (const Invalid& e) {
        if (error) *error = e.what();
    }
    return nullptr;
}

// The other overloads end here. A refusal is logged and also copied to error when the caller
// passed one.
UIPackage* UIPackage::AddPackage(std::string_view json, std::shared_ptr<const Host::Texture2D> atlas,
                                 std::string* error) {
    std::string reason;
    auto pkg = Parse(json, std::move(atlas), false, &reason);
    if (!pkg) {
        Host::Debug::LogError("UIPackage refused: " + reason);
        if (error) *error = reason;
        return nullptr;
    }
    // The package already loaded under this name wins: the new one is dropped together with its
    // reference to the atlas, and no error is set. To replace a package, remove the old one first.
    // The text has been parsed by now, so a malformed second copy is still refused.
    if (auto* loaded = GetByName(pkg->name())) return loaded;
    auto* raw = pkg.get();
    Packages().emplace(pkg->name(), std::move(pkg));
    return raw;
}

UIPackage* UIPackage::AddPackage(Host::AssetBundle& bundle, std::string* error) {
    return AddPackage(bundle, bundle, error);
}

UIPackage* UIPackage::AddPackage(Host::AssetBundle& description, Host::AssetBundle& resources, std::string* error) {
    std::shared_ptr<Host::TextAsset> text;
    // The first asset of type UIPackage is taken, and further ones in the bundle are ignored.
    for (const std::string& n : description.GetAllAssetNames())
        if (description.file().Find(n)->type == Host::AssetType::UIPackage) {
            text = description.LoadAsset<Host::TextAsset>(n);
            break;
        }
    if (!text) {
        const std::string reason = "bundle " + description.name() + " holds no UI package";
        Host::Debug::LogError("UIPackage refused: " + reason);
        if (error) *error = reason;
        return nullptr;
    }
    // The atlas is named by the description; a package without sprites needs none.
    std::shared_ptr<const Host::Texture2D> atlas;
    // Parse wants the atlas as an argument, so the text is read here once just to learn its name,
    // and again in Parse. An atlas that is not found is no error at this point: the package loads
    // with a null atlas, and its sprites then come back as nothing from GetSprite.
    try {
        const Json d = Json::parse(text->text(), nullptr, true, false);
        const std::string atlasName =
            d.is_object() && d.contains("atlas") && d["atlas"].is_string() ? d["atlas"].get<std::string>() : "";
        if (!atlasName.empty() && resources.Contains(atlasName))
            if (auto t = resources.LoadAsset<Host::TextureAsset>(atlasName)) atlas = t->texture();
    } catch (const Json::exception&) {
        // Parse below reports it.
    }
    return AddPackage(text->text(), atlas, error);
}

UIPackage* UIPackage::AddPackage(const std::string& builtinPath, std::string* error) {
    // The path is judged before it is joined to the root, because joining an absolute path with
    // the / operator would replace the root. The suffix is added here, so "a/Main" opens
    // "a/Main.ui" under builtinRoot.
    if (!Host::IsSafeRelativePath(builtinPath)) {
        const std::string reason = "bad built-in path " + builtinPath;
        Host::Debug::LogError("UIPackage refused: " + reason);
        if (error) *error = reason;
        return nullptr;
    }
    const std::string file = (std::filesystem::path(builtinRoot) / (builtinPath + ".ui")).string();
    auto bundle = Host::AssetBundle::LoadFromFile(file);
    if (!bundle) {
        const std::string reason = "no built-in package " + file;
        Host::Debug::LogError("UIPackage refused: " + reason);
        if (error) *error = reason;
        return nullptr;
    }
    return AddPackage(*bundle, error);
}

UIPackage* UIPackage::GetByName(std::string_view name) {
    const auto it = Packages().find(name);
    return it == Packages().end() ? nullptr : it->second.get();
}

// The table is keyed by name, so an id takes a walk over the packages. If two share an id, the one
// whose name sorts first is returned.
UIPackage* UIPackage::GetById(std::string_view id) {
    for (const auto& [n, p] : Packages())
        if (p->id_ == id) return p.get();
    return nullptr;
}

// Destroys the package, so pointers got earlier from GetByName, GetById or AddPackage must no
// longer be used. An unknown name does nothing.
void UIPackage::RemovePackage(std::string_view name) {
    if (const auto it = Packages().find(name); it != Packages().end()) Packages().erase(it);
}

void UIPackage::RemoveAllPackages() { Packages().clear(); }

std::vector<std::string> UIPackage::PackageNames() {
    std::vector<std::string> names;
    for (const auto& [n, p] : Packages()) names.push_back(n);
    return names;
}

// Gives nothing both for an unknown name and for a package without an atlas, so callers cannot
// tell the two apart.
std::optional<SpriteRef> UIPackage::GetSprite(std::string_view spriteName) const {
    const auto it = sprites_.find(spriteName);
    if (it == sprites_.end() || !atlas_) return std::nullopt;
    const SpriteItem& s = it->second;
    // In an atlas of 256 x 256 the rect 10, 20, 32, 16 gives u = 10.5 / 256 and v = (256 - 20 - 16
    // + 0.5) / 256 = 220.5 / 256, with extents of 31 / 256 and 15 / 256. The border is copied as
    // it is, without being divided by the atlas size.
    const float w = static_cast<float>(atlas_->width()), h = static_cast<float>(atlas_->height());
    SpriteRef r;
    r.texture = atlas_;
    // Atlas rows are stored bottom to top: v runs up from the bottom.
    // Half a texel inside, so that filtering never reads the neighbouring sprite or the gap.
    r.uv = {(s.rect[0] + 0.5f) / w, (h - s.rect[1] - s.rect[3] + 0.5f) / h, (s.rect[2] - 1.0f) / w,
            (s.rect[3] - 1.0f) / h};
    for (int i = 0; i < 4; ++i) r.border[i] = s.border[i];
    return r;
}

// An unknown name or too deep a nesting comes back as null without a log entry from here; only an
// exception is logged. CreateObject and CreateObjectFromURL add their own message for a null.
std::unique_ptr<GObject> UIPackage::Create(std::string_view componentName, int depth) const {
    // The description was checked when the package was read; a value of a kind the check let
    // through still refuses the component rather than escaping.
    try {
        return CreateChecked(componentName, depth);
    } catch (const std::exception& e) {
        Host::Debug::LogError("UIPackage " + name_ + ": cannot make " + std::string(componentName) + ": " + e.what());
        return nullptr;
    }
}

// Builds the component's root and then its children in the order of the description, calling
// itself with depth + 1 for a child with a "src". The root belongs to the caller, while each child
// is handed over to Objects before it is added. Exceptions pass up through the nested calls to
// Create.
std::unique_ptr<GObject> UIPackage::CreateChecked(std::string_view componentName, int depth) const {
    const auto it = components_.find(componentName);
    if (it == components_.end() || depth > kMaxNesting) return nullptr;
    const Json c = Json::parse(it->second.json);
    // The component's own "type" chooses the class of the root; any value other than button or
    // progress gives a plain component.
    const std::string kindName = c.value("type", "component");
    std::unique_ptr<GComponent> comp;
    if (kindName == "button")
        comp = std::make_unique<GButton>();
    else if (kindName == "progress")
        comp = std::make_unique<GProgressBar>();
    else
        comp = std::make_unique<GComponent>();
    comp->name = std::string(componentName);
    comp->url_ = "ui://" + id_ + it->second.id;
    float size[2] = {0, 0};
    Pair(c, "size", "", size);
    comp->w_ = size[0], comp->h_ = size[1];
    comp->clip = c.value("clip", false);
    for (const Json& ctrl : c.value("controllers", Json::array())) {
        Controller& added = comp->AddController(ctrl["name"], ctrl["pages"].get<std::vector<std::string>>());
        // An index outside the pages is pulled in, not refused: with three pages, 7 becomes 2 and
        // -1 becomes 0.
        added.selected_ = std::clamp(ctrl.value("selected", 0), 0, added.pageCount() - 1);
    }
    // A missing key and a sprite that cannot be given, for instance for want of an atlas, both end
    // as an empty SpriteRef, so the widget is still made.
    auto sprite = [this](const Json& ch, const char* key) {
        return ch.contains(key) ? GetSprite(ch[key].get<std::string>()).value_or(SpriteRef{}) : SpriteRef{};
    };
    for (const Json& ch : c.value("children", Json::array())) {
        const std::string kind = ch["type"];
        std::unique_ptr<GObject> o;
        if (kind == "image") {
            auto img = std::make_unique<GImage>();
            img->sprite = sprite(ch, "sprite");
            img->color = ColorOf(ch, "color", "", {});
            o = std::move(img);
        } else if (kind == "text") {
            auto t = std::make_unique<GTextField>();
            std::string text = ch.value("text", "");
            // A string found under textId replaces the literal text, which remains as the fallback
            // for an unknown id. The lookup is made once, during creation.
            if (ch.contains("textId"))
                if (const std::string* s = GetString(ch["textId"].get<std::string>())) text = *s;
            t->SetText(std::move(text));
            // Read as a double and cut to a whole number, so 24.9 becomes 24.
            t->SetFontSize(static_cast<int>(ch.value("fontSize", 24.0)));
            t->color = ColorOf(ch, "color", "", {0, 0, 0, 255});
            const std::string align = ch.value("align", "left"), valign = ch.value("valign", "top");
            // An unknown word is not refused: it falls through to left here and to top below.
            t->align = align == "center" ? AlignType::Center : align == "right" ? AlignType::Right : AlignType::Left;
            t->valign = valign == "middle"   ? VertAlignType::Middle
                        : valign == "bottom" ? VertAlignType::Bottom
                                             : VertAlignType::Top;
            t->wrap = ch.value("wrap", false);
            o = std::move(t);
        } else if (kind == "graph") {
            auto g = std::make_unique<GGraph>();
            g->fill = ColorOf(ch, "fill", "", {0, 0, 0, 0});
            o = std::move(g);
        } else if (kind == "loader") {
            o = GLoader::Create();
        } else if (kind == "list") {
            auto l = std::make_unique<GList>();
            const std::string item = ch.value("item", "");
            l->defaultItem = item.empty() || item.starts_with("ui://") ? item : "ui://" + name_ + "/" + item;
            l->lineGap = static_cast<float>(ch.value("lineGap", 0.0));
            o = std::move(l);
        } else if (ch.contains("src")) {
            // The class of the new widget comes from the nested component's own "type", not from
            // the child's. A button child whose src is a plain component is thus no GButton, and
            // the button block below passes it by.
            o = CreateChecked(ch["src"].get<std::string>(), depth + 1);
            // A nested component that comes back null costs only this child; its siblings are
            // still made.
            if (!o) continue;
        } else if (kind == "button") {
            o = std::make_unique<GButton>();
        } else if (kind == "progress") {
            o = std::make_unique<GProgressBar>();
        } else {
            o = std::make_unique<GComponent>();
        }
        // From here on the child's entry is laid over the widget. For a nested component this
        // replaces the name it got from its own description.
        o->name = ch["name"];
        float v[2] = {0, 0};
        Pair(ch, "xy", "", v);
        o->x_ = v[0], o->y_ = v[1];
        v[0] = v[1] = 0;
        // Only a size that is given is applied, so a nested component otherwise keeps the size
        // from its own description. The size must be set before the button and progress blocks,
        // which copy it to the parts they add.
        if (ch.contains("size")) {
            Pair(ch, "size", "", v);
            o->SetSize(v[0], v[1]);
        }
        if (ch.contains("scale")) {
            Pair(ch, "scale", "", v);
            o->scaleX = v[0], o->scaleY = v[1];
        }
        if (ch.contains("pivot")) {
            Pair(ch, "pivot", "", v);
            o->pivotX = v[0], o->pivotY = v[1];
        }
        o->alpha = static_cast<float>(ch.value("alpha", 1.0));
        o->visible = ch.value("visible", true);
        // The default is the widget's present value, so a class that starts out untouchable stays
        // so unless the description says otherwise.
        o->touchable = ch.value("touchable", o->touchable);
        o->relations = RelationsOf(ch, "");
        if (ch.contains("gear")) {
            o->gearController = ch["gear"]["controller"];
            o->gearPages = ch["gear"]["pages"].get<std::vector<int>>();
        }
        // The cast goes by the real class, so it catches plain buttons as well as nested
        // components of type button. Sprites the child does not name keep what the nested one had.
        if (auto* b = dynamic_cast<GButton*>(o.get())) {
            b->upSprite = ch.contains("sprite") ? sprite(ch, "sprite") : b->upSprite;
            b->downSprite = ch.contains("downSprite") ? sprite(ch, "downSprite") : b->downSprite;
            b->selectedSprite = ch.contains("selectedSprite") ? sprite(ch, "selectedSprite") : b->selectedSprite;
            b->toggle = ch.value("toggle", false);
            // A label is made only when the nested component did not bring a child named "title".
            // It covers the whole button and is tied to its width and height. titleColor and
            // fontSize apply only to a label made here, not to one that came with the component.
            if (ch.contains("title") && !b->GetChild("title")) {
                auto t = std::make_unique<GTextField>();
                t->name = "title";
                t->SetSize(o->width(), o->height());
                t->relations = RelWidth | RelHeight;
                t->align = AlignType::Center, t->valign = VertAlignType::Middle;
                t->color = ColorOf(ch, "titleColor", "", {255, 255, 255, 255});
                t->SetFontSize(static_cast<int>(ch.value("fontSize", 36.0)));
                GObject& ref = Objects::Adopt(std::move(t));
                b->AddChild(ref);
            }
            if (ch.contains("title")) b->SetTitle(ch["title"].get<std::string>());
            if (ch.contains("icon")) b->SetIcon(ch["icon"].get<std::string>());
        }
        if (auto* p = dynamic_cast<GProgressBar*>(o.get())) {
            // Like the button's label, the background and the bar are made only if no child of
            // that name exists, and both start at the full size of the widget.
            if (ch.contains("sprite") && !p->GetChild("bg")) {
                auto bg = std::make_unique<GImage>();
                bg->name = "bg", bg->sprite = sprite(ch, "sprite");
                bg->SetSize(o->width(), o->height()), bg->relations = RelWidth | RelHeight;
                p->AddChild(Objects::Adopt(std::move(bg)));
            }
            if (ch.contains("barSprite") && !p->GetChild("bar")) {
                auto bar = std::make_unique<GImage>();
                bar->name = "bar", bar->sprite = sprite(ch, "barSprite");
                bar->SetSize(o->width(), o->height()), bar->relations = RelWidth | RelHeight;
                p->AddChild(Objects::Adopt(std::move(bar)));
            }
            // max is passed on only when given, and before the value. The value is set in any
            // case, with 0 as the default, even on a nested progress bar.
            if (ch.contains("max")) p->SetMax(ch["max"].get<double>());
            p->SetValue(ch.value("value", 0.0));
        }
        // The url goes in after the size and the other common fields are set. The static_cast
        // rests on the kind test just before it.
        if (o->kind() == ObjectKind::Loader && ch.contains("url"))
            static_cast<GLoader*>(o.get())->SetURL(ch["url"].get<std::string>());
        // Objects takes over ownership, so o is empty after this line and only ref may be used.
        GObject& ref = Objects::Adopt(std::move(o));
        comp->AddChild(ref);
    }
    // Has to stay after the loop, because the gears sit on the children and before it the
    // component has none.
    comp->ApplyControllers();
    return comp;
}

// The object returned is owned by Objects, not by the caller. An unknown package and an unknown
// component give the same message and null.
GObject* UIPackage::CreateObject(std::string_view package, std::string_view component) {
    const UIPackage* pkg = GetByName(package);
    auto o = pkg ? pkg->Create(component) : nullptr;
    if (!o) {
        Host::Debug::LogError("UIPackage: no component " + std::string(package) + "/" + std::string(component));
        return nullptr;
    }
    return &Objects::Adopt(std::move(o));
}

// Unlike CreateObjectFromURL, this leaves ownership with the caller and does not log a url that
// fails to resolve. A url that resolves to a sprite gives null too, unless a component has the
// same name.
std::unique_ptr<GObject> UIPackage::CreateOwnedFromURL(std::string_view url) {
    const UIPackage* pkg = nullptr;
    std::string item;
    if (!SplitURL(url, pkg, item)) return nullptr;
    return pkg->Create(item);
}

GObject* UIPackage::CreateObjectFromURL(std::string_view url) {
    auto o = CreateOwnedFromURL(url);
    if (!o) {
        Host::Debug::LogError("UIPackage: no component " + std::string(url));
        return nullptr;
    }
    return &Objects::Adopt(std::move(o));
}

// Turns names into the form by ids. A component hides a sprite of the same name, as the components
// are searched first.
std::optional<std::string> UIPackage::GetItemURL(std::string_view package, std::string_view item) {
    const UIPackage* pkg = GetByName(package);
    if (!pkg) return std::nullopt;
    if (auto c = pkg->components_.find(item); c != pkg->components_.end()) return "ui://" + pkg->id_ + c->second.id;
    if (auto s = pkg->sprites_.find(item); s != pkg->sprites_.end()) return "ui://" + pkg->id_ + s->second.id;
    return std::nullopt;
}

std::optional<SpriteRef> UIPackage::GetSpriteByURL(std::string_view url) {
    const UIPackage* pkg = nullptr;
    std::string item;
    if (!SplitURL(url, pkg, item)) return std::nullopt;
    return pkg->GetSprite(item);
}

// Reads string elements directly under a resources root, with the id in their name attribute. Of
// two entries with the same name the later one wins. A well-formed document without a resources
// root empties the table and still returns true.
bool UIPackage::SetStringsSource(std::string_view xml, std::string* error) {
    pugi::xml_document doc;
    const auto result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        if (error) *error = result.description();
        Host::Debug::LogError(std::string("UIPackage strings refused: ") + result.description());
        return false;
    }
    std::unordered_map<std::string, std::string> strings;
    for (const auto& node : doc.child("resources").children("string"))
        strings[node.attribute("name").as_string()] = node.child_value();
    // The new table is built aside and swapped in only here, so a refused document leaves the old
    // strings in place. Pointers from GetString do not survive this.
    Strings() = std::move(strings);
    return true;
}

void UIPackage::ClearStrings() { Strings().clear(); }

// The pointer leads into the shared table, so copy the text if it must outlast the next
// SetStringsSource or ClearStrings. Null means an unknown id, as distinct from a string that is
// empty.
const std::string* UIPackage::GetString(std::string_view id) {
    const auto it = Strings().find(std::string(id));
    return it == Strings().end() ? nullptr : &it->second;
}

}  // namespace Gui
