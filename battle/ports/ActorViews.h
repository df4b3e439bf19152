#pragma once
// What a battle actor knows of its views and of the effect pool: three view interfaces, the effect
// pool's interface, and their recording null forms (used where no view is attached, and by tests).
// Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/GObject.h"
#include "host/Math.h"
#include "presentation/RenderLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quor {

// An RGBA colour of four bytes.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

class IAnimationComponent {
public:
    virtual ~IAnimationComponent() = default;
    // Pauses or resumes clip playback.
    virtual void SetPause(bool pause) = 0;
    // Appear state idle and the idle clip, forced.
    virtual void PlayIdle() {}
    virtual void SetPlaySpeed(float /*speed*/) {}
    virtual bool HasAnimation(const std::string& /*name*/) const { return false; }
    // The caller's loop flag wins over the clip's own.
    virtual void PlayAnimation(const std::string& /*name*/, bool /*loop*/) {}
    // A non-looping clip showed its last frame; true without a picture.
    virtual bool HasReachEnd() const { return true; }
};

class IRenderComponent {
public:
    virtual ~IRenderComponent() = default;
    virtual void SetColor(const Color32& color) = 0;
    virtual void SetGray(bool gray) = 0;
    virtual void LoadSkin() = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetScale(float scale) = 0;
    virtual void SetPosition(const Host::Vector3& position) = 0;
    // The last scale set.
    virtual float Scale() const { return 1.0f; }
    virtual void SetRotate(const Host::Quaternion& /*rotation*/) {}
    // Sort order inside the render layer.
    virtual void SetZOrder(int /*order*/) {}
    // Draws the picture over the others of its layer; only hero views are asked.
    virtual void BringToTop() {}
    virtual void SetLevelRenderScale(float /*scale*/) {}
    // The clip speed of the picture; 1 without one.
    virtual float GetPlaySpeed() const { return 1.0f; }
};

class ISkinComponent {
public:
    virtual ~ISkinComponent() = default;
    virtual int CurrentSkinId() const { return 1; }
    // 1 the normal skin, 2 the alternative one.
    virtual void SwitchSkin(int skin) = 0;
};

// One effect of the pool.
class IFxEffect {
public:
    virtual ~IFxEffect() = default;
    virtual void SetEnable(bool enable) = 0;
    virtual void SetPosition(const Host::Vector3& position) = 0;
    // Degrees about the view axis, counter-clockwise from the right axis.
    virtual void SetRotation(float degrees) = 0;
};

// The effect pool.
class IFxManager {
public:
    virtual ~IFxManager() = default;
    // A playing effect, or null (rendering off unless forced, or a bad path).
    virtual IFxEffect* CreatePlay(std::string_view path, const Host::Vector3& position, bool loop, bool focus,
                                  Engine::RenderLayer layer) = 0;
    // Hands the effect back to the pool.
    virtual void Recycle(IFxEffect* effect) = 0;
    // For the debug console: the number of pooled effects and a text about what the pool holds.
    virtual int PooledCount() const { return 0; }
    virtual std::string InfoText() const { return {}; }
};

// The effect pool the battle uses: the running ports' (`BattleScenePorts::fx`), else a pool that plays
// nothing.
class FxManager {
public:
    static IFxManager& Instance();
};

// One particle-template effect shown in the UI layer (a path without "/").
class IUiEffect {
public:
    virtual ~IUiEffect() = default;
    virtual void SetEnable(bool enable) = 0;
    // Ends the effect that many seconds after it starts.
    virtual void SetDurationTime(float seconds) = 0;
};

// The particle-template effects placed freely in the battle.
class IUiEffects {
public:
    virtual ~IUiEffects() = default;
    // An enabled effect at the world position, or null when the template cannot be had.
    virtual IUiEffect* CreateFX(std::string_view path, const Host::Vector3& world) = 0;
};

// The UI-hosted effects the battle uses: the running ports' (`BattleScenePorts::uiFx`), else none
// (logged once).
class UiEffects {
public:
    static IUiEffect* CreateFX(std::string_view path, const Host::Vector3& world);
};

// Keeps what the battle asked of the UI-hosted effects.
class RecordingUiEffects : public IUiEffects {
public:
    struct Effect final : IUiEffect {
        void SetEnable(bool value) override { enable = value; }
        void SetDurationTime(float seconds) override { duration = seconds; }
        std::string path;
        Host::Vector3 world;
        bool enable = true;
        float duration = 0;
    };
    IUiEffect* CreateFX(std::string_view path, const Host::Vector3& world) override {
        auto& e = *made.emplace_back(std::make_unique<Effect>());
        e.path = std::string(path);
        e.world = world;
        return &e;
    }
    std::vector<std::unique_ptr<Effect>> made;
};

// ---- recording null forms ----

// One effect of the null pool: its state as the battle left it.
class NullFxEffect : public IFxEffect {
public:
    void SetEnable(bool value) override { enable = value; }
    void SetPosition(const Host::Vector3& value) override { position = value; }
    void SetRotation(float value) override { rotation = value; }

    std::string path;
    Host::Vector3 position;
    bool loop = false;
    bool focus = false;
    Engine::RenderLayer layer = Engine::RenderLayer::RL_Common;
    float rotation = 0;
    bool enable = true;
    bool recycled = false;
};

// Keeps every effect it made (for the whole process) and the order of the plays. Honours the battle
// world's render flag like the real pool: no effect while rendering is off unless forced; an empty path
// makes none.
class NullFxManager : public IFxManager {
public:
    IFxEffect* CreatePlay(std::string_view path, const Host::Vector3& position, bool loop, bool focus,
                          Engine::RenderLayer layer) override;
    void Recycle(IFxEffect* effect) override;

    // The effects made, in play order.
    std::vector<NullFxEffect*> Plays() const;
    // The paths of the effects made, in play order.
    std::vector<std::string> Paths() const;
    int LiveCount() const;
    void Reset() { effects.clear(); }

private:
    std::vector<std::unique_ptr<NullFxEffect>> effects;
};

// A view that records what the actor asked of it. Serves as render and animation interface.
class RecordingRenderComponent : public Engine::BaseComponent<Engine::GObject>,
                                 public IRenderComponent,
                                 public IAnimationComponent {
public:
    void SetColor(const Color32& value) override { color = value; }
    void SetGray(bool value) override { gray = value; }
    void LoadSkin() override { ++skinLoads; }
    void SetActive(bool value) override { active = value; }
    void SetScale(float value) override { scale = value; }
    void SetPosition(const Host::Vector3& value) override {
        position = value;
        ++moves;
    }
    void SetPause(bool value) override { paused = value; }
    void PlayIdle() override { ++idles; }

    Color32 color;
    bool gray = false;
    bool paused = false;
    bool active = true;
    float scale = 1;
    Host::Vector3 position;
    int skinLoads = 0;
    int moves = 0;
    int idles = 0;
};

// A skin switcher that records the skins asked for; a hero's skin switcher is its animation component.
class RecordingSkinComponent : public Engine::BaseComponent<Engine::GObject>,
                               public ISkinComponent,
                               public IAnimationComponent {
public:
    void SwitchSkin(int value) override {
        skin = value;
        ++switches;
    }
    void SetPause(bool value) override { paused = value; }
    void PlayIdle() override { ++idles; }
    int skin = 1;
    int switches = 0;
    bool paused = false;
    int idles = 0;
};

}  // namespace Quor
