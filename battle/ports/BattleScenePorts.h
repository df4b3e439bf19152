#pragma once
// Everything outside the battle logic as the battle scene and its actors reach it: the presentation
// managers, the effect pool, the alert and HUD texts, sound, Lua, the actors' view factories and the
// battle connection, each behind a small interface of its own. The running scene installs its ports
// (`RunningPorts`); actors reach them there. The recording forms do nothing but append one entry per call
// to a shared journal, so a scene runs without GL, sound or Lua. Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Host {
struct Sprite;
}

namespace Engine {
class GObject;
}

namespace Quor {

class Hero;
class Monster;
class IPitfallView;
class ITrajectoryView;
class IFxManager;
class IUiEffects;
class IBattleAlert;
class IBattleHud;

// A point handed to the Lua UI (x, y, z).
using LuaVec3 = std::array<float, 3>;
// One argument of a Lua call; an integer array reaches Lua as a sequence table, a point list as a list
// of three-component vectors.
using LuaArg = std::variant<int, float, bool, std::string, std::vector<int>, std::vector<LuaVec3>>;

// The text a journal or a log line gives an argument: "3", "1.5", "true", the string, "[1,2]",
// "[(1,2,0)]".
std::string LuaArgText(const LuaArg& arg);

class ILuaSink {
public:
    virtual ~ILuaSink() = default;
    virtual void CallLuaFunc(std::string_view name, const std::vector<LuaArg>& args = {}) = 0;
    // A Lua function answering a bool, given to `result`.
    virtual void CallLuaFuncResult(std::string_view name, const std::function<void(bool)>& result) = 0;
};

// The instanced sprite renderer of the battle.
class ISpriteRenderer {
public:
    virtual ~ISpriteRenderer() = default;
    virtual void Create() = 0;
    // A loaded sprite model or atlas handed to a render layer.
    virtual void AddToLayer(std::string_view layer, std::string_view model) = 0;
    virtual void LateUpdate(float delta) = 0;
    virtual void Dispose() = 0;
    // The statistics text of a render layer ("RL_Hero"), for the debug console; empty when unknown.
    virtual std::string LayerStatistics(std::string_view layer) const {
        (void)layer;
        return {};
    }
};

// A pool that is updated each play tick and disposed with the scene: the effect pool, the trail puff
// pool, the alert overlay, the HUD canvases, the UI-hosted effects.
class IScenePool {
public:
    virtual ~IScenePool() = default;
    virtual void Update(float delta) = 0;
    virtual void Dispose() = 0;
};

class IPostProcess : public IScenePool {
public:
    virtual void Clear() = 0;
};

// What the preload loads; false when the model is missing.
class IBattleAssets {
public:
    virtual ~IBattleAssets() = default;
    virtual bool LoadHeroModel(std::string_view skin) = 0;
    virtual bool LoadMonsterAtlas(std::string_view atlas) = 0;
    virtual bool LoadEffectAtlas(std::string_view atlas) = 0;
    virtual bool LoadHudPackage() = 0;
    virtual bool LoadBossIcons() = 0;
    // A boss icon loaded by LoadBossIcons, by sprite name; null when it is not loaded.
    virtual std::shared_ptr<const Host::Sprite> MonsterIcon(std::string_view) const { return nullptr; }
};

class ICameraFitter {
public:
    virtual ~ICameraFitter() = default;
    virtual void CorrectInSize() = 0;
    virtual void PlayInAnimation() = 0;
    virtual void PlayOutAnimation(std::function<void()> done) = 0;
};

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void PlayMusic(int soundId) = 0;
    // One play of a sound effect (a projectile's hit sounds).
    virtual void PlayEffect(int soundId) = 0;
};

// The views an actor gets when it is made; a null factory gives the recording null views.
using HeroViewFactory = void (*)(Hero& hero);
using MonsterViewFactory = void (*)(Monster& monster);
using PitfallViewFactory = IPitfallView* (*)(Engine::GObject& pitfall);
using TrajectoryViewFactory = ITrajectoryView* (*)(Engine::GObject& trajectory);

// The battle connection as the scene and the end command use it.
class IBattleLink {
public:
    virtual ~IBattleLink() = default;
    // Message 1004 with action 2.
    virtual void SendRateDone() = 0;
    // Disconnects (the library is told) and closes without reconnecting.
    virtual void Disconnect() = 0;
    virtual void ActiveClose() = 0;
    // Initialises the heartbeat with (1, 1) and starts it, when the connection has one.
    virtual void StartHeartbeat() = 0;
    // Tutorial battle unloading after the zoom-out of a direct battle.
    virtual void StartUnloadBattle() = 0;
    // Message 1010 retreat, stamped with the battle world's frame.
    virtual void SendSurrender() = 0;
    // Message 1010 talk with the expression id.
    virtual void SendExpression(int expressionId) = 0;
    // Message 1007 select-target-type with the pattern (and the camp for pattern 2), then Lua
    // "CmdTargetTypeChange" with the pattern.
    virtual void SelectAttackPattern(int pattern, int camp) = 0;
    // Message 1012 with a console text.
    virtual void SendBattlePM(std::string_view words) = 0;
};

// Every port of a scene; a null port does nothing.
struct BattleScenePorts {
    ILuaSink* lua = nullptr;
    ISpriteRenderer* renderer = nullptr;
    IScenePool* effects = nullptr;
    IScenePool* particles = nullptr;
    IPostProcess* postProcess = nullptr;
    IScenePool* hudText = nullptr;
    IScenePool* hudProgress = nullptr;
    IScenePool* hudImage = nullptr;
    IScenePool* uiEffects = nullptr;
    IBattleAssets* assets = nullptr;
    ICameraFitter* camera = nullptr;
    ISoundPlayer* sound = nullptr;
    IBattleLink* link = nullptr;
    // What the actors reach (ActorViews.h, BattleAlert.h).
    IFxManager* fx = nullptr;
    IUiEffects* uiFx = nullptr;
    IBattleAlert* alert = nullptr;
    IBattleHud* hud = nullptr;
    HeroViewFactory heroViews = nullptr;
    MonsterViewFactory monsterViews = nullptr;
    PitfallViewFactory pitfallViews = nullptr;
    TrajectoryViewFactory trajectoryViews = nullptr;
};

// The ports of the running battle: those installed last, else a set of null ports.
const BattleScenePorts& RunningPorts();
// Not owned; the scene installs its own while it runs, an actor test its recording forms. Null uninstalls.
void SetRunningPorts(const BattleScenePorts* ports);

class NullFxManager;

// Keeps the music and sound effects asked for, in order.
class RecordingSoundPlayer : public ISoundPlayer {
public:
    void PlayMusic(int soundId) override { music.push_back(soundId); }
    void PlayEffect(int soundId) override { effects.push_back(soundId); }
    std::vector<int> music;
    std::vector<int> effects;
};

// The recording forms of every port, writing "<port>.<call>[ args]" to one journal.
class RecordingPorts {
public:
    explicit RecordingPorts(std::vector<std::string>& journal);
    RecordingPorts(const RecordingPorts&) = delete;
    RecordingPorts& operator=(const RecordingPorts&) = delete;
    ~RecordingPorts();

    // Every port, the effect pool (`fx`, not journaled) included.
    BattleScenePorts Ports();
    // The effects the actors played, in order.
    NullFxManager& Fx();
    // The answer of CallLuaFuncResult.
    bool luaAnswer = false;
    // Kept by PlayOutAnimation, run by a test to finish the zoom-out.
    std::function<void()> zoomOutDone;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace Quor
