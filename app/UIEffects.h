#pragma once
// The effects the Lua UI plays inside its widgets: skeletal animations, particle effects and the
// super-skill point flight. The program's form plays particle templates and skeletons hosted in graph
// widgets and hands the point flight to the battle's template effects; the null form logs once per
// kind what it drops. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Gui {
class GObject;
}

namespace Host {
class GameObject;
class Prefab;
}  // namespace Host
namespace Engine {
class UIWrapEffectManager;
}

namespace UI {

class IUIEffects {
public:
    virtual ~IUIEffects() = default;
    virtual void PlaySpine(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) = 0;
    virtual void PlayParticle(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& scale,
                              const std::string& colour) = 0;
    virtual void StopParticle(Gui::GObject& holder, bool clear) = 0;
    // One flight from the holder to the target for the hero of that instance id.
    virtual void PlaySuperPoint(Gui::GObject& holder, Gui::GObject& target, int heroInstanceId,
                                const std::string& path) = 0;
};

class UIEffects {
public:
    // The player set last, else the logging null form.
    static IUIEffects& Instance();
    // Not owned; null goes back to the null form.
    static void Set(IUIEffects* effects);
};

// The effects a Lua UI holder hosts: each made from a template of the effect kind, wrapped and hosted
// by the holder's graph; the made objects are kept until destroyed. Lives for the whole process.
class HostedEffects {
public:
    using TemplateSource = std::function<std::shared_ptr<const Host::Prefab>(std::string_view url)>;
    explicit HostedEffects(TemplateSource templates) : templates_(std::move(templates)) {}

    // A new hosted copy of url (replacing what the holder hosted), or null without a template or for
    // an unsafe name.
    Host::GameObject* CreateHolderEffect(const std::string& url, Gui::GObject& holder);
    // The hosted object of the holder's wrapper, or null.
    static Host::GameObject* Hosted(Gui::GObject& holder, std::string* url = nullptr);
    void Destroy(Host::GameObject* object);
    void Stop(Gui::GObject& holder);
    void Stop(Gui::GObject& holder, bool clear);
    std::size_t Count() const { return effects.size(); }

private:
    TemplateSource templates_;
    std::vector<Host::GameObject*> effects;  // owned by the scene; dropped when destroyed here
};

class ParticleManager : public HostedEffects {
public:
    using HostedEffects::HostedEffects;
    void Play(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& scale,
              const std::string& colour);
};

class SpineManager : public HostedEffects {
public:
    // Sends "CmdSpineAnimationComplete" with the animation's name.
    using LuaCommand = std::function<void(const std::string& animation)>;
    SpineManager(TemplateSource templates, LuaCommand lua)
        : HostedEffects(std::move(templates)), lua_(std::move(lua)) {}
    void Play(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop);

private:
    LuaCommand lua_;
};

// The program's form: the two hosted managers and the battle's template effects for the point flight.
class ProgramUIEffects : public IUIEffects {
public:
    ProgramUIEffects(Engine::UIWrapEffectManager& battleEffects, HostedEffects::TemplateSource templates,
                     SpineManager::LuaCommand lua);
    void PlaySpine(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) override;
    void PlayParticle(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& scale,
                      const std::string& colour) override;
    void StopParticle(Gui::GObject& holder, bool clear) override;
    void PlaySuperPoint(Gui::GObject& holder, Gui::GObject& target, int heroInstanceId,
                        const std::string& path) override;

    ParticleManager particles;
    SpineManager spines;

private:
    Engine::UIWrapEffectManager& battleEffects_;
};

}  // namespace UI
