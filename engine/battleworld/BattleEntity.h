#pragma once
// The deterministic battle world of one battle: the frame clock (100 ms logic frames), the six
// per-camp entity collections, the random source, the recorded player commands, the map and, in
// melee battles, the melee board. It runs frames forward, catches up many at once, and steps back
// frame by frame (restoring the recorded state and re-running the frame it lands on).
// Main thread only.
#include "engine/battleworld/CommandCollection.h"
#include "engine/battleworld/FRandom.h"
#include "util/Delegate.h"

#include <memory>

namespace Host {
class Camera;
}

namespace Quor {
class SummonerCollection;
class MonsterCollection;
class HeroCollection;
class Puppet;
class Pitfall;
class Trajectory;
class GameMap;
class MeleeCells;
class CampMap;
struct MapData;
}  // namespace Quor

namespace Engine {

template <class T>
class EntityCollection;

class BattleEntity {
public:
    enum class TickFrameState : int { Normal = 0, Suspend = 1, Pursue = 2 };

    static constexpr int TickFPS = 10;
    static constexpr int StartFrameRate = -1;
    static constexpr int MaxPursueTimes = 60;

    // Becomes Instance before anything else is built, so the collections' constructors see it.
    explicit BattleEntity(int campCount);
    virtual ~BattleEntity();
    BattleEntity(const BattleEntity&) = delete;
    BattleEntity& operator=(const BattleEntity&) = delete;

    // The live battle world, or null while no battle runs.
    static BattleEntity* Instance() { return instance; }
    // The live world's frame, or 0 while no battle runs.
    static int CurrentFrameRate() { return instance ? instance->frameRate : 0; }

    // Clock.
    bool IsRollback() const { return isRollback; }
    void SetIsRollback(bool value) { isRollback = value; }
    int TickIntervalTime() const { return tickIntervalTime; }
    void SetTickIntervalTime(int value) { tickIntervalTime = value; }
    int ServerFrameRate() const { return serverFrameRate; }
    // Server frame := frame.
    void SetServerFrameRate(int frame) { serverFrameRate = frame; }
    int FrameRate() const { return frameRate; }
    void SetFrameRate(int frame) { frameRate = frame; }
    int PursueTimes() const { return pursueTimes; }
    void SetPursueTimes(int value) { pursueTimes = value; }
    int TargetFrameRate() const { return targetFrameRate; }
    int TickElapseTime() const { return tickElapseTime; }
    TickFrameState TickState() const { return tickState; }
    // Battle time in ms: -100 before the first frame.
    int ElapseTime() const { return frameRate * tickIntervalTime; }
    bool IsNormal() const { return tickState == TickFrameState::Normal; }
    bool IsPlayRender() const { return isPlayRender; }
    void SetPlayRender(bool value) { isPlayRender = value; }
    bool IsDispose() const { return isDispose; }

    // World.
    Quor::GameMap* GameMap() const { return gameMap.get(); }
    Quor::MeleeCells* MeleeCells() const { return meleeCells.get(); }
    Host::Camera* MainCamera() const { return mainCamera; }
    FRandom& Random() { return random; }
    CommandCollection& Cmd() { return cmd; }
    Quor::SummonerCollection& Summoners() { return *summoners; }
    Quor::MonsterCollection& Monsters() { return *monsters; }
    Quor::HeroCollection& Heroes() { return *heroes; }
    EntityCollection<Quor::Puppet>& Puppets() { return *puppets; }
    EntityCollection<Quor::Pitfall>& Pitfalls() { return *pitfalls; }
    EntityCollection<Quor::Trajectory>& Trajectories() { return *trajectories; }

    // Called with the frame number at the end of every logic frame that is run.
    Util::MulticastDelegate<void(int)> OnTickFrameRate;

    void CreateMap(const Quor::MapData& mapData, Host::Camera* camera);
    void CreateMeleeCells();
    // The camp map a camp's entities stand on; null without a map.
    Quor::CampMap* GetCampMap(int camp) const;

    // Server frame and target := frame, then the whole difference run or rolled back at once.
    void SetCorrectFrameRate(int frame);
    // One clock step per engine frame: at most MaxPursueTimes frames either way.
    void TickFrameRate();
    // Local clock (developer sandbox): engine seconds into target frames, then TickFrameRate.
    void TickLogic(float delta);
    void SetTargetFrameRate(int frame);
    void SyncServerFrameRate(int frame);
    void SetPursueState(bool pursue, int frame);
    void Tick();
    // `delta` frames forward, or -delta rollback steps; never below frame 0.
    void RunFrameRate(int delta);
    void Rollback();
    // Whether the rollback step now running is the last of its run (a lone step is its own last): what a
    // step only shows, and the next step would show again, is done once, in the last one.
    bool IsFinalRollbackStep() const { return rollbackStepsLeft <= 1; }
    // One logic frame of the whole world, in the fixed order: collections, commands, handlers.
    void TickEntities();
    void UpdateRender(float delta);
    virtual void Dispose();

private:
    static inline BattleEntity* instance = nullptr;

    bool isRollback = false;
    int tickIntervalTime = 100;
    int targetFrameRate = -1;
    int tickElapseTime = 0;
    int serverFrameRate = 0;
    int frameRate = StartFrameRate;
    int pursueTimes = 0;
    int rollbackStepsLeft = 0;  // this step included, while RunFrameRate steps back
    TickFrameState tickState = TickFrameState::Normal;
    bool isPlayRender = true;
    bool isDispose = false;

    std::unique_ptr<Quor::GameMap> gameMap;
    std::unique_ptr<Quor::MeleeCells> meleeCells;
    Host::Camera* mainCamera = nullptr;  // owned by the scene, which outlives the world
    FRandom random;
    CommandCollection cmd;
    std::unique_ptr<Quor::SummonerCollection> summoners;
    std::unique_ptr<Quor::MonsterCollection> monsters;
    std::unique_ptr<Quor::HeroCollection> heroes;
    std::unique_ptr<EntityCollection<Quor::Puppet>> puppets;
    std::unique_ptr<EntityCollection<Quor::Pitfall>> pitfalls;
    std::unique_ptr<EntityCollection<Quor::Trajectory>> trajectories;
};

}  // namespace Engine
