#pragma once
// UI packages: a description (JSON, our own format) naming components with their child widgets,
// controllers and the sprites of the package's atlas texture. Added from a bundle, from a pair of
// bundles (the description "{name}_fui" and the atlas "{name}_atlas0"), or from a built-in path
// (a bundle file under builtinRoot). Items are addressed "ui://{package}/{item}" by name or
// "ui://{packageId}{itemId}" by id. A description that is not valid is refused as a whole (logged).
// Main thread only.
#include "gui/GObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {
class AssetBundle;
}

namespace Gui {

// Settings of the whole UI.
struct UIConfig {
    static inline float designWidth = 1080.0f;
    static inline float designHeight = 1920.0f;
    static inline std::string defaultFont;
    // The component shown by GRoot::ShowModalWait.
    static inline std::string globalModalWaiting;
};

// Limits of the reader: deeper, larger or longer descriptions are refused.
inline constexpr int kMaxNesting = 8;
inline constexpr std::size_t kMaxChildren = 2000;
inline constexpr std::size_t kMaxComponents = 1000;

struct PackageError {
    std::string message;
};

class UIPackage {
public:
    struct SpriteItem {
        std::string id;
        float rect[4] = {};    // pixels of the atlas, from its top left
        float border[4] = {};  // nine-slice borders
        // Only in a source description: how the packer draws it.
        std::string fill, line;
        float lineWidth = 0, radius = 0;
    };
    struct ComponentItem {
        std::string id;
        std::string json;  // the component's description, checked
    };

    // Reads a description; refused with the reason when it is not valid. `atlas` may be null for
    // a source description (the packer's), whose sprites are drawn rather than placed.
    static std::unique_ptr<UIPackage> Parse(std::string_view json, std::shared_ptr<const Host::Texture2D> atlas,
                                            bool source, std::string* error);

    // Adding a package whose name is loaded already answers the loaded one.
    static UIPackage* AddPackage(std::string_view json, std::shared_ptr<const Host::Texture2D> atlas,
                                 std::string* error = nullptr);
    static UIPackage* AddPackage(Host::AssetBundle& bundle, std::string* error = nullptr);
    static UIPackage* AddPackage(Host::AssetBundle& description, Host::AssetBundle& resources,
                                 std::string* error = nullptr);
    // "UI/LoadingResource": the bundle file builtinRoot/UI/LoadingResource.ui shipped with the program.
    static UIPackage* AddPackage(const std::string& builtinPath, std::string* error = nullptr);
    static inline std::string builtinRoot;

    static UIPackage* GetByName(std::string_view name);
    static UIPackage* GetById(std::string_view id);
    static void RemovePackage(std::string_view name);
    static void RemoveAllPackages();
    static std::vector<std::string> PackageNames();

    // A new widget owned by the free list (Objects), or null (logged).
    static GObject* CreateObject(std::string_view package, std::string_view component);
    static GObject* CreateObjectFromURL(std::string_view url);
    static std::unique_ptr<GObject> CreateOwnedFromURL(std::string_view url);
    static std::optional<std::string> GetItemURL(std::string_view package, std::string_view item);
    static std::optional<SpriteRef> GetSpriteByURL(std::string_view url);

    // Translated strings by id, from an XML source (<resources><string name="id">text</string>...).
    // Texts of packages that name a "textId" show the translation when there is one.
    static bool SetStringsSource(std::string_view xml, std::string* error = nullptr);
    static void ClearStrings();
    static const std::string* GetString(std::string_view id);

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    const std::string& atlasName() const { return atlasName_; }
    float width() const { return width_; }
    float height() const { return height_; }
    const std::map<std::string, SpriteItem, std::less<>>& sprites() const { return sprites_; }
    const std::map<std::string, ComponentItem, std::less<>>& components() const { return components_; }
    std::optional<SpriteRef> GetSprite(std::string_view name) const;
    std::unique_ptr<GObject> Create(std::string_view component, int depth = 0) const;
    void SetAtlas(std::shared_ptr<const Host::Texture2D> atlas) { atlas_ = std::move(atlas); }

private:
    std::unique_ptr<GObject> CreateChecked(std::string_view component, int depth) const;
    std::string name_, id_, atlasName_;
    float width_ = 0, height_ = 0;
    std::shared_ptr<const Host::Texture2D> atlas_;
    std::map<std::string, SpriteItem, std::less<>> sprites_;
    std::map<std::string, ComponentItem, std::less<>> components_;
};

}  // namespace Gui
