#pragma once
// The scene of the three tutorial battles: a battle scene whose link is the simulated battle connection
// and whose server is the local simulated server. The battle library still plays the rules; a step script
// on top of it pauses the battle at each guide step and resumes it when the Lua UI reports the step done.
// Main thread only.
#include "battle/BattleScene.h"
#include "battle/GuideModes.h"

#include <memory>

namespace Quor {

class GuideBattleScene final : public BaseBattleScene {
public:
    GuideBattleScene();
    ~GuideBattleScene() override;

    // The running tutorial scene, or null.
    static GuideBattleScene* Current() { return dynamic_cast<GuideBattleScene*>(BaseBattleScene::Current()); }

    void InitGame(Engine::FURL url) override;
    void Tick(float deltaSeconds) override;
    void Dispose() override;
    void EndBattle(int winCamp) override;
    void OnTickFrameRate(int frameRate) override;
    void OnSuspend() override;
    void StartBattle(bool isReconnect) override;

    int StepId() const { return stepId; }
    void SetStepId(int step) { stepId = step; }
    // True while suspended. Setting it changes only Play to Suspend and back, each real change telling the
    // simulated server and the Lua UI ("CmdBattlePause"); in any other state nothing happens.
    bool Pause() const { return state == BattleState::Suspend; }
    void SetPause(bool pause);
    // A step the Lua UI reports done: resume, remember it, and let the script choose the next step.
    void SetGuideStep(int step);
    // The first step of the battle type's tutorial (also the row of its decks).
    int GetStartStep() const;
    // A new script for the current battle type.
    std::unique_ptr<BaseGuideMode> GetCurGuideMode();
    BaseGuideMode* CurGuideMode() const { return _curGuideMode.get(); }

    // The scene's Lua calls, for the scripts.
    void CallLua(std::string_view func, const std::vector<LuaArg>& args = {}) { Lua(func, args); }

private:
    // The script is kept (disposed) until the scene itself goes: it may be what asked for the scene change
    // that disposed the scene.
    std::unique_ptr<BaseGuideMode> _curGuideMode;
    int stepId = 0;
    float frameDelta = 0.0f;
    bool disposedGuide = false;
};

}  // namespace Quor
