/*
 * Feeds outside images to the GUI: a load request goes to the texture manager, which answers
 * through OnTextureLoaded before LoadExternal returns. The answer ends in the base loader's
 * OnExternalLoaded or OnExternalFailed, and a texture that finds the loader disposed is dropped.
 */
#include "app/UIGLoader.h"

#include "engine/EngineLogger.h"

namespace UI {

void UIGLoader::Register() {
    Gui::GLoader::SetLoaderExtension([] { return std::make_unique<UIGLoader>(); });
}

bool UIGLoader::isDisposed() const { return !Gui::Objects::IsAlive(this, id()); }

void UIGLoader::LoadExternal() {
    auto* manager = Engine::UIGLoaderManager::Instance;
    if (!manager) {
        OnLoadFail();
        return;
    }
    manager->SyncLoadUIRes(this, url(), false, false, false);
}

void UIGLoader::OnTextureLoaded(std::shared_ptr<Host::Texture2D> texture) {
    if (texture)
        OnLoadSuccess(std::move(texture));
    else
        OnLoadFail();
}

void UIGLoader::OnLoadSuccess(std::shared_ptr<Host::Texture2D> texture) {
    if (isDisposed()) return;
    if (!texture) {
        OnLoadFail();
        return;
    }
    // This loader keeps its own reference next to the one it passes on, until FreeExternal or a
    // failed load.
    wrapped_ = texture;
    OnExternalLoaded(std::move(texture));
}

void UIGLoader::OnLoadFail() {
    Engine::EngineLogger::LogError("LoadTexture Fail: " + url());
    wrapped_.reset();
    OnExternalFailed();
}

void UIGLoader::FreeExternal(const Gui::SpriteRef&) { wrapped_.reset(); }

}  // namespace UI
