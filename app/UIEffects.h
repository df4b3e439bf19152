#pragma once
// The effects the Lua UI plays inside its widgets: skeletal animations, particle effects and the
// super-skill point flight. The program has no player for them yet: the null form logs once per kind
// what it drops. Main thread only.
#include <array>
#include <string>

namespace Gui {
class GObject;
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

}  // namespace UI
