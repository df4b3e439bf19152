#pragma once
// The battle's game mode: from the token check through loading and play to the end. It opens the
// battle library, builds the battle world and its map when all players are present, preloads what the
// battle shows while the loading screen counts up, starts play on the server's word, then each tick
// steps the world, updates the views in a fixed order and drains the library's command lines.
// Presentation is reached through BattleScenePorts, which the scene installs as the running ports for its
// actors from InitGame to Dispose. Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "engine/world/GameMode.h"
#include "net/battle/BattleLogicLink.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Quor {

struct MapData;
class CheckSecondGuide;

// The battle messages reach the scene as the current game mode's IBattleSceneLink.
class BaseBattleScene : public Engine::GameMode, public NetDriver::IBattleSceneLink {
public:
    enum class BattleState : int { Idle = 0, WaitToken = 1, Preload = 2, WaitDone = 3, Play = 4, End = 5, Suspend = 6 };

    BaseBattleScene();
    ~BaseBattleScene() override;

    // The ports every new scene takes: the program's (ProgramPorts) unless a test sets its recording forms.
    static void SetDefaultPorts(const BattleScenePorts& ports);
    static const BattleScenePorts& GetDefaultPorts();
    // The scene of the running battle, or null.
    static BaseBattleScene* Current() { return current; }

    void InitGame(Engine::FURL url) override;
    void StartPlay() override;
    void Tick(float deltaSeconds) override;
    void Dispose() override;

    // Message 1004 with action 1: builds the battle world once. False (logged, Lua told, battle ended)
    // when the terrain file is missing or invalid or no roster is the local player's.
    bool InitBattleWorld() override;
    bool GetReady() const;
    // Message 1004 with action 3.
    void StartBattle(bool isReconnect) override;
    void EndBattle(int winCamp) override;
    virtual void OnTickFrameRate(int frameRate);
    virtual void OnSuspend() {}

    BattleState State() const { return state; }
    float PreloadPercent() const { return preloadPercent; }
    int CameraAniFrame() const { return cameraAniFrame; }
    const std::set<std::string>& EffectSet() const { return effectSet; }
    const BattleScenePorts& Ports() const { return ports; }
    void SetPorts(const BattleScenePorts& p) { ports = p; }

    // The head icon of a monster row (its HeadIcon among the loaded boss icons); null when the row, the
    // name or the sprite is missing.
    std::shared_ptr<const Host::Sprite> GetMonsterIcon(int monsterId) const;

    // The terrain file of a battle type: "Configs/Terrain/PVEMap1.json" or ".../PVPMap1.json".
    static std::string TerrainPath(int battleType);

protected:
    void Lua(std::string_view func, const std::vector<LuaArg>& args = {});
    BattleState state = BattleState::Idle;

private:
    void StartPreload();
    void EndPreload();
    void FailBattle(std::string_view reason);

    static inline BaseBattleScene* current = nullptr;
    BattleScenePorts ports;
    float preloadPercent = 0.0f;
    int cameraAniFrame = -1;
    std::set<std::string> effectSet;
    bool disposed = false;
    // Dropped with the scene: a camera zoom-out that finishes after the scene left must not end its battle.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The scene of networked battles: adds the reconnect query, the heartbeat and the suspension.
class BattleScene : public BaseBattleScene {
public:
    BattleScene();
    ~BattleScene() override;
    void StartBattle(bool isReconnect) override;
    void ResetWhenPaused() override;
    void Dispose() override;
    // The second-battle hints, made when Lua answers that this is the player's second battle; else null.
    CheckSecondGuide* SecondGuide() const { return checkGuide.get(); }
    bool HasSecondGuide() const { return checkGuide != nullptr; }

private:
    std::unique_ptr<CheckSecondGuide> checkGuide;
};

}  // namespace Quor
