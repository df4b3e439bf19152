/*
 * Joins two configuration tables into the waves of one monster group: the group table names the
 * wave ids and the wave table supplies their rows. SetGroupId starts a rebuild only when the group
 * changes. The stored rows are pointers handed out by the configuration groups, not copies.
 */
#include "battle/data/MonsterWaveMgr.h"

#include "config/ConfigDataGroup.h"
#include "config/ConfigMonsterGroupUnit.pb.h"
#include "engine/EngineLogger.h"
#include "util/MainThread.h"

void MonsterWaveMgr::SetGroupId(int value) {
    QUOR_ASSERT_MAIN_THREAD("MonsterWaveMgr::SetGroupId");
    // The group starts at 0, so asking for group 0 first builds nothing and leaves the table
    // empty.
    if (value == groupId) return;
    groupId = value;
    SetWaveData();
}

void MonsterWaveMgr::SetWaveData() {
    QUOR_ASSERT_MAIN_THREAD("MonsterWaveMgr::SetWaveData");
    // Both bounds start at the far end, so the first wave replaces each of them: waves 5 and 3 end
    // as first 3 and last 5.
    firstWaveId = 0x7fff;
    lastWaveId = -0x7fff;
    waveDict.clear();
    const auto* groups = Engine::ConfigDataGroup<Config::ConfigMonsterGroupUnit>::Instance();
    const auto* waves = Engine::ConfigDataGroup<Config::ConfigMonsterWaveUnit>::Instance();
    const auto* groupKeys = groups->Keys();
    if (!groupKeys) return;
    const auto* waveKeys = waves->Keys();
    for (int key : *groupKeys) {
        const auto* group = groups->Get(key);
        if (!group || group->groupid() != groupId) continue;
        const int waveId = group->monsterarmy();
        if (waveId > lastWaveId) lastWaveId = waveId;
        if (waveId < firstWaveId) firstWaveId = waveId;
        // The table is keyed by wave id and serial number: a repeat keeps the first row.
        if (waveDict.count(waveId)) {
            Engine::EngineLogger::LogErrorFormat("MonsterWaveMgr: wave {0} listed twice in group {1}", waveId, groupId);
            continue;
        }
        // Creates the entry before any row is found, so a wave without rows is still listed, with
        // an empty row map.
        WaveRows& rows = waveDict[waveId];
        if (!waveKeys) continue;
        for (int waveKey : *waveKeys) {
            const auto* row = waves->Get(waveKey);
            if (!row || row->waveid() != waveId) continue;
            if (!rows.emplace(row->serialnumber(), row).second)
                Engine::EngineLogger::LogErrorFormat("MonsterWaveMgr: serial number {0} repeated in wave {1}",
                                                     row->serialnumber(), waveId);
        }
    }
}

void MonsterWaveMgr::Dispose() {
    waveDict.clear();
    Util::TSingleton<MonsterWaveMgr>::Dispose();
}
