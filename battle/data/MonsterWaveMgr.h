#pragma once
// The waves of the battle mode's monster group: wave id -> (serial number -> wave row). The battle
// scene walks it to preload every monster a battle of the mode can bring. Main thread only.
#include "config/ConfigMonsterWaveUnit.pb.h"
#include "util/TSingleton.h"

#include <map>

class MonsterWaveMgr : public Util::TSingleton<MonsterWaveMgr> {
public:
    using WaveRows = std::map<int, const Config::ConfigMonsterWaveUnit*>;
    using WaveDict = std::map<int, WaveRows>;

    void Init() override { waveDict.clear(); }
    // Rebuilds the table when the group differs from the loaded one.
    void SetGroupId(int value);
    int GroupId() const { return groupId; }
    // The waves in wave-id order, each with its rows by serial number.
    const WaveDict& GetWaveIter() const { return waveDict; }
    // 32767 and -32767 for a group without rows.
    int FirstWaveId() const { return firstWaveId; }
    int LastWaveId() const { return lastWaveId; }
    void Dispose() override;

private:
    friend class Util::TSingleton<MonsterWaveMgr>;
    MonsterWaveMgr() = default;

    void SetWaveData();

    int groupId = 0;
    int firstWaveId = 0x7fff;
    int lastWaveId = -0x7fff;
    WaveDict waveDict;
};
