#include "app/UIEffects.h"

#include "engine/EngineLogger.h"

namespace UI {
namespace {

class NullUIEffects : public IUIEffects {
public:
    void PlaySpine(Gui::GObject&, const std::string& url, const std::string&, bool) override {
        Drop(spine_, "PlaySpineEffect", url);
    }
    void PlayParticle(Gui::GObject&, const std::string& url, const std::array<float, 3>&, const std::string&) override {
        Drop(particle_, "PlayParticleEffect", url);
    }
    void StopParticle(Gui::GObject&, bool) override { Drop(stop_, "StopParticleEffect", ""); }
    void PlaySuperPoint(Gui::GObject&, Gui::GObject&, int, const std::string& path) override {
        Drop(super_, "PlaySuperSkillEffect", path);
    }

private:
    static void Drop(bool& logged, const char* what, const std::string& url) {
        if (logged) return;
        logged = true;
        Engine::EngineLogger::LogWarningFormat("{0}: no UI effect player, {1} dropped", what, url);
    }
    bool spine_ = false, particle_ = false, stop_ = false, super_ = false;
};

NullUIEffects nullEffects;
IUIEffects* current = nullptr;

}  // namespace

IUIEffects& UIEffects::Instance() { return current ? *current : nullEffects; }

void UIEffects::Set(IUIEffects* effects) { current = effects; }

}  // namespace UI
