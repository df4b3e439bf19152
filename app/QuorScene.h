#pragma once
// The battle sandbox: a local battle world on the PVP terrain with a debug panel to start, pause, stop,
// roll back and play back the world. It needs no server, no battle library and no Lua UI. The panel
// draws through the debug GUI; the state machine is reachable without it (Press, SetSlider).
#include "battle/ports/BattleScenePorts.h"
#include "host/Behaviour.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class BattleEntity;
}

namespace Quor {

class QuorScene : public Host::Behaviour {
public:
    enum class PlayState : int { None = 0, Start = 1, Play = 2, Pause = 3, Stop = 4, Rollback = 5, Playback = 6 };
    // The panel's buttons, by their labels: "Start", "Pause", "Stop", "Rollback", "Playback", "<<",
    // ">>", "Play".
    enum class Button { Start, Pause, Stop, Rollback, Playback, Back, Forward, Play };

    QuorScene();
    ~QuorScene() override;

    static const char* StateName(PlayState state);

    // The world the sandbox drives; made by BuildWorld when the scene starts unless one was given.
    void SetWorld(std::unique_ptr<Engine::BattleEntity> world);
    Engine::BattleEntity* world() const { return world_.get(); }

    // A button of the panel in the current state; buttons the state does not show do nothing.
    void Press(Button button);
    // The rollback slider: -1 to the maximum frame, rounded.
    void SetSlider(float value);
    // One engine frame: the state's step on the world, then the views.
    void Step(float deltaSeconds);

    PlayState playState() const { return playState_; }
    int testCurrFrameRate() const { return testCurrFrameRate_; }
    int testMaxFrameRate() const { return testMaxFrameRate_; }
    // How many times the views were updated with the world (they stop with the world after "Stop").
    int viewUpdates() const { return viewUpdates_; }

    bool enableGui = true;

    // A world like a real battle's: the made-up roster of two players and the PVP terrain. Null (logged)
    // when the terrain cannot be read.
    static std::unique_ptr<Engine::BattleEntity> BuildWorld();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void DrawPanel();
    void Precache();
    void UpdateViews(float deltaSeconds);

    std::unique_ptr<Engine::BattleEntity> world_;
    PlayState playState_ = PlayState::None;
    int testCurrFrameRate_ = -1;
    int testMaxFrameRate_ = -1;
    int viewUpdates_ = 0;
    // The program's presentation, without the battle link and the Lua UI.
    BattleScenePorts ports_;
    bool portsInstalled_ = false;
    bool bPreCached = false;
    int panelId_ = 0;
};

}  // namespace Quor
