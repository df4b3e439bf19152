#pragma once
// The wave creators of a battle, held by the monster collection. Waves and monsters come from the
// battle library's command lines; a creator announces waves and wave bosses to the Lua UI, counts
// down to the boss and rolls its own histories back with the battle world. Main thread only.
#include "config/ConfigPvpBossUnit.pb.h"
#include "engine/battleworld/SnapshotRecorder.h"

namespace Quor {

class Monster;

class IMonsterCreator {
public:
    virtual ~IMonsterCreator() = default;
    virtual void TickCreate() = 0;
    virtual void Rollback() = 0;
    virtual void OnDeleteMonster(Monster* monster) = 0;
    virtual Monster* CreateMonster(int configId, int camp, int appendHp, int hpRatio, int spRatio) = 0;
};

// A history of one int value, stamped with absolute battle frames.
using FrameRecorder = Engine::SnapshotRecorder<int>;

struct PVPWaveCreateInfo {
    FrameRecorder SerialRecorder{false};
    FrameRecorder SpeedUpRecorder{false};
    FrameRecorder IntervalRecorder{false};
    void ClearPredictedDirty(int frame);
};

struct PVEWaveCreateInfo {
    FrameRecorder SerialRecorder{false};
    FrameRecorder IntervalRecorder{false};
    FrameRecorder InitialHpRecorder{false};
    void ClearPredictedDirty(int frame);
};

class PVPMonsterCreator : public IMonsterCreator {
public:
    static constexpr int GuideFlagBossAnnounced = 2000;

    PVPMonsterCreator();

    void TickCreate() override {}
    void Rollback() override;
    void OnDeleteMonster(Monster*) override {}
    Monster* CreateMonster(int, int, int, int, int) override { return nullptr; }

    void PlayWaveBossAppear(int waveId, int bossId);
    // A negative time becomes the time left to the boss; then shown.
    void SetBossGenerateTime(int time);
    // Milliseconds to the announced boss's frame, 0 when past or none.
    int CalcBossGenerateLeftTime() const;

    int FirstWaitFrame() const { return firstWaitFrame; }
    int SpeedUpIntervalFrame() const { return speedUpIntervalFrame; }
    int HpCoefficient() const { return hpCoefficient; }
    int WaveId() const { return waveId; }
    int BossId() const { return bossId; }
    const Config::ConfigPvpBossUnit* BossUnit() const { return bossUnit; }
    const FrameRecorder& BossCreateRecorder() const { return bossCreateRecorder; }
    const FrameRecorder& WaveRecorder() const { return waveRecorder; }

private:
    int firstWaitFrame;
    int speedUpIntervalFrame;
    int hpCoefficient;
    FrameRecorder waveRecorder{false};
    FrameRecorder bossCreateRecorder{false};
    PVPWaveCreateInfo waveAInfo;
    PVPWaveCreateInfo waveBInfo;
    const Config::ConfigPvpBossUnit* bossUnit = nullptr;
    int bossId = 0;
    int waveId = 0;
};

class PVEMonsterCreator : public IMonsterCreator {
public:
    PVEMonsterCreator();

    void TickCreate() override {}
    void Rollback() override;
    void OnDeleteMonster(Monster*) override {}
    Monster* CreateMonster(int, int, int, int, int) override { return nullptr; }

    void PlayWaveAppear(int wave);
    int FirstWaitFrame() const { return firstWaitFrame; }
    const FrameRecorder& WaveRecorder() const { return waveRecorder; }

private:
    int firstWaitFrame;
    FrameRecorder waveRecorder{false};
    PVEWaveCreateInfo waveAInfo;
    PVEWaveCreateInfo waveBInfo;
};

}  // namespace Quor
