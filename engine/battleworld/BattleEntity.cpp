/*
 * Drives the battle world frame by frame: time or server messages move a target frame, and
 * RunFrameRate brings frameRate to it, forwards by ticking or backwards by rolling back. TickLogic
 * turns elapsed time into target frames, TickFrameRate closes the gap in limited portions, and
 * SetCorrectFrameRate closes it at once. Both directions end in TickEntities, so a re-run frame
 * takes the same path as a first run. Dispose may happen inside a frame, which is why the loops
 * and steps keep testing isDispose.
 */
#include "engine/battleworld/BattleEntity.h"

#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Puppet.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/EntityCollection.h"
#include "host/Transform.h"
#include "presentation/MapCameraScaler.h"
#include "util/MainThread.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Engine {

BattleEntity::BattleEntity(int campCount) {
    QUOR_ASSERT_MAIN_THREAD("BattleEntity");
    // Registered before the collections are built, so that code running in their constructors can
    // already find this world.
    instance = this;
    summoners = std::make_unique<Quor::SummonerCollection>(campCount, true);
    monsters = std::make_unique<Quor::MonsterCollection>(campCount, true);
    heroes = std::make_unique<Quor::HeroCollection>(campCount, true);
    puppets = std::make_unique<EntityCollection<Quor::Puppet>>(campCount, true);
    pitfalls = std::make_unique<EntityCollection<Quor::Pitfall>>(campCount, true);
    trajectories = std::make_unique<EntityCollection<Quor::Trajectory>>(campCount, false);
}

BattleEntity::~BattleEntity() {
    // The collections may still reach the world through Instance while their entities end.
    if (!isDispose) BattleEntity::Dispose();
}

void BattleEntity::CreateMap(const Quor::MapData& mapData, Host::Camera* camera) {
    if (isDispose) return;
    // CreateMeleeCells uses this camera and the new map, so CreateMap has to run first.
    mainCamera = camera;
    if (gameMap) gameMap->Dispose();
    gameMap = std::make_unique<Quor::GameMap>(mapData);
}

void BattleEntity::CreateMeleeCells() {
    if (isDispose) return;
    if (!gameMap) {
        EngineLogger::LogError("CreateMeleeCells:GameMap is null");
        return;
    }
    if (MapCameraScaler* scaler = MapCameraScaler::Instance()) scaler->FitCameraSize();
    meleeCells = std::make_unique<Quor::MeleeCells>(gameMap->MapTransform(), mainCamera);
    meleeCells->InitCellCount(Quor::CellStyle::Hide1, 50);
    meleeCells->InitCellCount(Quor::CellStyle::Mini, 26);
    meleeCells->InitCellCount(Quor::CellStyle::Normal, 2);
    const Host::Transform* mapRoot = gameMap->MapTransform();
    const Host::Transform* picture = mapRoot ? mapRoot->Find("CampBg") : nullptr;
    // A map without a "CampBg" picture puts the mini map at the origin.
    meleeCells->SetMiniMap(gameMap->GetMapSprite(), picture ? picture->localPosition() : Host::Vector3{});
    meleeCells->CreateMiniCampMap(gameMap->GetCampMap(Quor::MapCamp::B)->Data());
    gameMap->SetPointEffectEnable(Quor::MapCamp::B, false);
}

// The own camp gets side A. In a melee battle another camp gets its mini map if it has one; all
// remaining cases share side B. The result is null when the map needed for the answer does not
// exist.
Quor::CampMap* BattleEntity::GetCampMap(int camp) const {
    BattleDataMgr* data = BattleDataMgr::Instance();
    if (camp == data->OwnCamp() && gameMap) return gameMap->GetCampMap(Quor::MapCamp::A);
    if (data->BattleType() == BattleDataMgr::MeleeBattleType && meleeCells) {
        if (Quor::CampMap* mini = meleeCells->GetMiniCampMap(camp)) return mini;
    }
    return gameMap ? gameMap->GetCampMap(Quor::MapCamp::B) : nullptr;
}

namespace {

// The frames from `from` to `to`, taken in 64 bits (far-apart frames must not overflow) and
// clamped to [low, high].
int FramesBetween(int from, int to, std::int64_t low = INT_MIN, std::int64_t high = INT_MAX) {
    return static_cast<int>(std::clamp(static_cast<std::int64_t>(to) - from, low, high));
}

}  // namespace

void BattleEntity::SetCorrectFrameRate(int frame) {
    if (isDispose) return;
    serverFrameRate = frame;
    if (frame != targetFrameRate) {
        targetFrameRate = frame;
        // -1 makes the next TickLogic drop its time and start counting afresh from the new target.
        // An unchanged target keeps the part of a frame already collected.
        tickElapseTime = -1;
    }
    // Covers the whole distance in one call, without the MaxPursueTimes limit: at frame 120, a
    // correction to 100 rolls back 20 frames now.
    RunFrameRate(FramesBetween(frameRate, frame));
}

void BattleEntity::TickFrameRate() {
    if (isDispose || tickState == TickFrameState::Suspend) return;
    // A larger gap is spread over several calls, so one call does not have to run an unbounded
    // number of frames. Pursue ends on the call that reaches the target.
    RunFrameRate(FramesBetween(frameRate, targetFrameRate, -MaxPursueTimes, MaxPursueTimes));
    if (tickState == TickFrameState::Pursue && frameRate == targetFrameRate) tickState = TickFrameState::Normal;
}

void BattleEntity::TickLogic(float delta) {
    QUOR_ASSERT_MAIN_THREAD("BattleEntity::TickLogic");
    if (isDispose) return;
    // The first call after a resync only restarts the count; its delta belongs to time before the
    // new target.
    if (tickElapseTime < 0) {
        tickElapseTime = 0;
    } else {
        const float ms = std::nearbyint(delta * 1000.0f);  // halves to even
        // A delta that is not finite counts as 0, a negative one too, and the upper bound keeps
        // the conversion to an integer in range.
        const std::int64_t elapsed =
            tickElapseTime + (std::isfinite(ms) ? static_cast<std::int64_t>(std::clamp(ms, 0.0f, 1.0e9f)) : 0);
        std::int64_t rest = elapsed;
        std::int64_t frames = 0;
        if (tickIntervalTime > 0) {
            // Whole frames move the target and the remainder waits for the next call: with an
            // interval of 100, 30 ms left over and a delta of 0.25 s make 280 ms, so 2 frames and
            // 80 ms kept.
            frames = rest / tickIntervalTime;
            rest -= frames * tickIntervalTime;
        }
        tickElapseTime = static_cast<int>(rest);
        targetFrameRate = static_cast<int>(std::min<std::int64_t>(targetFrameRate + frames, INT_MAX));
    }
    TickFrameRate();
}

void BattleEntity::SetTargetFrameRate(int frame) {
    if (frame == targetFrameRate) return;
    targetFrameRate = frame;
    tickElapseTime = -1;
}

void BattleEntity::SyncServerFrameRate(int frame) {
    serverFrameRate = frame;
    SetTargetFrameRate(frame);
}

void BattleEntity::SetPursueState(bool pursue, int frame) {
    if (isDispose) return;
    // Pursuing just sets the target and leaves the catching up to later TickFrameRate calls.
    // Suspending goes straight to the given frame, which works because RunFrameRate does not look
    // at tickState.
    if (pursue) {
        tickState = TickFrameState::Pursue;
        SyncServerFrameRate(frame);
        return;
    }
    tickState = TickFrameState::Suspend;
    SetTargetFrameRate(frame);
    RunFrameRate(FramesBetween(frameRate, frame));
}

void BattleEntity::Tick() {
    if (isDispose || frameRate == INT_MAX) return;
    ++frameRate;
    TickEntities();
}

void BattleEntity::RunFrameRate(int delta) {
    QUOR_ASSERT_MAIN_THREAD("BattleEntity::RunFrameRate");
    if (isDispose) return;
    if (delta > 0) {
        // The frame counter stops at the largest int rather than wrapping.
        if (frameRate > INT_MAX - delta) delta = INT_MAX - frameRate;
        if (delta == 0) return;
        pursueTimes = delta;
        for (int i = 0; i < delta && !isDispose; ++i) {
            ++frameRate;
            TickEntities();
        }
    } else if (delta < 0) {
        // A rollback lands on frame 0 at the lowest.
        const std::int64_t possible = std::max(frameRate, 0);
        // At frame 3 a request of -5 becomes -3; at frame 0 or below nothing is left to undo.
        if (-static_cast<std::int64_t>(delta) > possible) {
            EngineLogger::LogWarningFormat("Rollback Count:{0} limited to {1},ClientFrameRate:{2}", delta, -possible,
                                           frameRate);
            delta = static_cast<int>(-possible);
        }
        if (delta == 0) return;
        pursueTimes = delta;
        EngineLogger::LogFormat("Rollback Count:{0},ClientFrameRate:{1}", delta, frameRate);
        for (int i = 0; i < -delta && !isDispose; ++i) {
            // Counts down to 1, which marks the final step: three frames back gives 3, 2, 1, and 0
            // outside a rollback.
            rollbackStepsLeft = -delta - i;
            Rollback();
        }
        rollbackStepsLeft = 0;
    }
}

void BattleEntity::Rollback() {
    if (isDispose) return;
    isRollback = true;
    // Lowered before anything is undone, because entities work out what to discard from the
    // current frame.
    --frameRate;
    summoners->Rollback();
    monsters->Rollback();
    heroes->Rollback();
    puppets->Rollback();
    pitfalls->Rollback();
    trajectories->Rollback();
    random.Rollback();
    // Cleared before the landing frame is run again, so that code there sees an ordinary tick.
    // Going from 50 to 47 therefore runs 49, 48 and 47 once more, each after its state and the
    // random generator were rolled back.
    isRollback = false;
    TickEntities();
}

void BattleEntity::TickEntities() {
    // A step may end the battle (and dispose this world); the rest of the frame is then skipped.
    if (isDispose) return;
    // The order of the collections is part of the result: changing it changes what each one sees
    // of the others in the same frame, and all clients need the same order to stay in step.
    summoners->Tick();
    monsters->Tick();
    heroes->Tick();
    puppets->Tick();
    pitfalls->Tick();
    trajectories->Tick();
    if (isDispose) return;
    // Commands recorded for this frame act after all entities have ticked, and listeners are told
    // last, when both are done.
    cmd.Execute(frameRate);
    if (isDispose) return;
    if (OnTickFrameRate) OnTickFrameRate(frameRate);
}

// Runs on display time and leaves frameRate alone, so it may be called any number of times between
// logic frames.
void BattleEntity::UpdateRender(float delta) {
    if (isDispose) return;
    monsters->Update(delta);
    heroes->Update(delta);
    pitfalls->Update(delta);
    trajectories->Update(delta);
    if (meleeCells) meleeCells->Update(delta);
}

void BattleEntity::Dispose() {
    QUOR_ASSERT_MAIN_THREAD("BattleEntity::Dispose");
    if (isDispose) return;
    // Set before the collections are torn down, so that a nested Dispose or tick caused by an
    // ending entity returns at once.
    isDispose = true;
    monsters->Dispose();
    heroes->Dispose();
    puppets->Dispose();
    pitfalls->Dispose();
    trajectories->Dispose();
    summoners->Dispose();
    cmd.Dispose();
    random.Dispose();
    if (gameMap) gameMap->Dispose();
    // Only this world's own registration is cleared; a newer world keeps its place.
    if (instance == this) instance = nullptr;
    OnTickFrameRate.Clear();
}

}  // namespace Engine
