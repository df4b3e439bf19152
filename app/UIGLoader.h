#pragma once
// The loader the UI's packages make: an outside image (any url that is no "ui://" item) is read
// through the UI texture manager, each time it is set, and shown in the loader's box.
// Main thread only.
#include "app/UIGLoaderManager.h"
#include "gui/GObject.h"

#include <memory>

namespace UI {

class UIGLoader : public Gui::GLoader, public Engine::UIGLoaderTarget {
public:
    UIGLoader() = default;
    // Makes every loader the packages create one of these.
    static void Register();

    // The texture arrived; a missing texture counts as a failure.
    void OnLoadSuccess(std::shared_ptr<Host::Texture2D> texture);
    // Logged with the url; the loader shows nothing.
    void OnLoadFail();

    bool isDisposed() const override;
    void SetAutoSize(bool value) override { autoSize = value; }
    void OnTextureLoaded(std::shared_ptr<Host::Texture2D> texture) override;

protected:
    void LoadExternal() override;
    void FreeExternal(const Gui::SpriteRef& content) override;

private:
    // The texture this loader wraps for the UI, released with the image.
    std::shared_ptr<const Host::Texture2D> wrapped_;
};

}  // namespace UI
