/*
 * Turns wave and boss times from milliseconds into logic frames, announces waves and bosses
 * through Lua commands, and keeps histories stamped with battle frames. PlayWaveBossAppear records
 * the frame at which the boss is due, and CalcBossGenerateLeftTime turns that back into
 * milliseconds. Each Rollback passes the world's current frame to all of its creator's histories.
 */
#include "battle/actors/MonsterCreator.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/ports/LuaCommandSink.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

constexpr int kTickTime = 100;       // ms per logic frame
constexpr int kFirstWaitGlobal = 1;  // ms before the first wave

// Without a battle world the frame counts as 0.
int CurrentFrame() {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world ? world->FrameRate() : 0;
}

bool IsPlayRender() {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world && world->IsPlayRender();
}

}  // namespace

void PVPWaveCreateInfo::ClearPredictedDirty(int frame) {
    SerialRecorder.ClearPredictedDirty(frame);
    SpeedUpRecorder.ClearPredictedDirty(frame);
    IntervalRecorder.ClearPredictedDirty(frame);
}

void PVEWaveCreateInfo::ClearPredictedDirty(int frame) {
    SerialRecorder.ClearPredictedDirty(frame);
    IntervalRecorder.ClearPredictedDirty(frame);
    InitialHpRecorder.ClearPredictedDirty(frame);
}

// Integer division drops a partial frame, so 250 ms becomes 2 frames. Without a mode row both the
// speed-up interval and the HP coefficient are 0.
PVPMonsterCreator::PVPMonsterCreator() {
    QUOR_ASSERT_MAIN_THREAD("PVPMonsterCreator");
    firstWaitFrame = StaticConfigUtil::GetGlobalNum(kFirstWaitGlobal) / kTickTime;
    const Config::ConfigModeBaseUnit* mode = BattleDataMgr::Instance()->ModeUnit();
    speedUpIntervalFrame = mode ? mode->increment() / kTickTime : 0;
    hpCoefficient = mode ? mode->coefficient() : 0;
}

// The frame is read once so that every history is cut back to the same point. A new recorder has
// to be added here or in the wave info's ClearPredictedDirty, or it would keep its predicted
// entries.
void PVPMonsterCreator::Rollback() {
    const int frame = CurrentFrame();
    waveRecorder.ClearPredictedDirty(frame);
    bossCreateRecorder.ClearPredictedDirty(frame);
    waveAInfo.ClearPredictedDirty(frame);
    waveBInfo.ClearPredictedDirty(frame);
}

void PVPMonsterCreator::PlayWaveBossAppear(int waveId_, int bossId_) {
    QUOR_ASSERT_MAIN_THREAD("PVPMonsterCreator::PlayWaveBossAppear");
    bossId = bossId_;
    waveId = waveId_;
    bossUnit = Engine::ConfigDataGroup<Config::ConfigPvpBossUnit>::Instance()->Get(waveId);
    // A wave without a row still replaces the stored ids and leaves bossUnit null, but records and
    // announces nothing.
    if (!bossUnit) return;
    const int frame = CurrentFrame();
    // The entry is stamped with the current frame and holds the due frame: at frame 50 an interval
    // of 3000 ms stores 80.
    bossCreateRecorder.Take(frame, frame + bossUnit->interval() / kTickTime);
    LuaCommandSink::Call("CmdSetBossInfo", {bossId});
    if (IsPlayRender()) LuaCommandSink::Call("CmdShowRandomBoss", {waveId, bossId});
    // A negative time asks for the computed countdown, so this has to come after the due frame is
    // recorded.
    SetBossGenerateTime(-1);
    Engine::EventDispatcher::Global().DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID,
                                                         GuideFlagBossAnnounced);
}

void PVPMonsterCreator::SetBossGenerateTime(int time) {
    if (time < 0) time = CalcBossGenerateLeftTime();
    LuaCommandSink::Call("CmdShowBossGenerateTime", {time});
}

int PVPMonsterCreator::CalcBossGenerateLeftTime() const {
    // With a due frame of 80 at frame 50 this gives 30 * 100 = 3000 ms. The 64-bit arithmetic
    // keeps the multiplication from overflowing before the result is capped to the int range.
    const long long left = (static_cast<long long>(bossCreateRecorder.Value()) - CurrentFrame()) * kTickTime;
    if (left <= 0) return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

PVEMonsterCreator::PVEMonsterCreator() {
    QUOR_ASSERT_MAIN_THREAD("PVEMonsterCreator");
    firstWaitFrame = StaticConfigUtil::GetGlobalNum(kFirstWaitGlobal) / kTickTime;
}

void PVEMonsterCreator::Rollback() {
    const int frame = CurrentFrame();
    waveRecorder.ClearPredictedDirty(frame);
    waveAInfo.ClearPredictedDirty(frame);
    waveBInfo.ClearPredictedDirty(frame);
}

void PVEMonsterCreator::PlayWaveAppear(int wave) { LuaCommandSink::Call("CmdPveWave", {wave}); }

}  // namespace Quor
