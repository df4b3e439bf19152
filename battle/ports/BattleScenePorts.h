#pragma once
// The presentation managers and the battle connection as the battle scene reaches them: each behind a
// small interface of its own. The recording forms do nothing but append one entry per call to a shared
// journal, so a scene runs without GL, sound or Lua.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Quor {

// One argument of a Lua call.
using LuaArg = std::variant<int, float, bool, std::string>;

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
};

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
};

// The recording forms of every port, writing "<port>.<call>[ args]" to one journal.
class RecordingPorts {
public:
    explicit RecordingPorts(std::vector<std::string>& journal);
    RecordingPorts(const RecordingPorts&) = delete;
    RecordingPorts& operator=(const RecordingPorts&) = delete;
    ~RecordingPorts();

    BattleScenePorts Ports();
    // The answer of CallLuaFuncResult.
    bool luaAnswer = false;
    // Kept by PlayOutAnimation, run by a test to finish the zoom-out.
    std::function<void()> zoomOutDone;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace Quor
