/*
 * Fills the battle's shared data in steps: choosing the battle type finds its mode row and passes
 * that row's monster group on to MonsterWaveMgr, while roster messages pile up until one names the
 * local player. The platform user must be set before the rosters arrive, because entries are
 * compared with it as they are added.
 */
#include "battle/data/BattleDataMgr.h"

#include "battle/data/MonsterWaveMgr.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "engine/EngineLogger.h"

bool BattleDataMgr::SetBattleType(int type) {
    battleType = type;
    // Reset before the lookup, so type 0 and a failed lookup leave no row of the previous type
    // behind.
    modeUnit = nullptr;
    if (type == 0) return true;
    modeUnit = Engine::ConfigDataGroup<Config::ConfigModeBaseUnit>::Instance()->Get(type);
    if (!modeUnit) {
        Engine::EngineLogger::LogErrorFormat("SetBattleType: no mode row for battle type {0}", type);
        return false;
    }
    MonsterWaveMgr::Instance()->SetGroupId(modeUnit->monstergroupid());
    return true;
}

bool BattleDataMgr::SetBattleData(const std::vector<HEROINFO>& heroes, int seed) {
    // A roster too large for one battle frame comes in several messages: each adds its players (the
    // token answer empties the list first).
    randomSeed = seed;
    for (const HEROINFO& info : heroes) {
        HeroesInfo.push_back(info);
        if (info.IduserPs.value_or(std::string()) != selfPsUser) continue;
        selfIdUser = static_cast<int>(info.Iduser);
        ownCamp = static_cast<int>(info.Camp);
        hasSelfRoster = true;
    }
    if (!hasSelfRoster) Engine::EngineLogger::LogFormat("SetBattleData: no roster of user {0} yet", selfPsUser);
    // The flag outlasts the call: once one message has matched, a later one without the local
    // player still returns true.
    return hasSelfRoster;
}

void BattleDataMgr::ClearHeroesInfo() {
    HeroesInfo.clear();
    hasSelfRoster = false;
}

CampState BattleDataMgr::StoredCampState(int camp) const {
    auto it = campStates.find(camp);
    return it == campStates.end() ? CampState::Normal : it->second;
}
