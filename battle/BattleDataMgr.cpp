/*
 * Keeps the rosters and seed of a battle, works out from the rosters which user id and camp are
 * the local player's, and answers lookups of the mode row and the camps' display states.
 */
#include "battle/BattleDataMgr.h"

#include "config/ConfigDataGroup.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "engine/EngineLogger.h"

const Config::ConfigModeBaseUnit* BattleDataMgr::ModeUnit() const {
    return Engine::ConfigDataGroup<Config::ConfigModeBaseUnit>::Instance()->Get(battleType);
}

bool BattleDataMgr::SetBattleData(const std::vector<HEROINFO>& heroes, int seed) {
    randomSeed = seed;
    HeroesInfo = heroes;
    // Lowered before the search so that an earlier battle's match cannot count for this one.
    // Without a match, selfIdUser and ownCamp keep their former values, so callers must heed the
    // result.
    hasSelfRoster = false;
    for (const HEROINFO& info : HeroesInfo) {
        if (info.IduserPs.value_or(std::string()) != selfPsUser) continue;
        selfIdUser = static_cast<int>(info.Iduser);
        ownCamp = static_cast<int>(info.Camp);
        hasSelfRoster = true;
    }
    if (!hasSelfRoster) Engine::EngineLogger::LogErrorFormat("SetBattleData: no roster of user {0}", selfPsUser);
    return hasSelfRoster;
}

void BattleDataMgr::ClearHeroesInfo() {
    HeroesInfo.clear();
    hasSelfRoster = false;
}

CampState BattleDataMgr::GetCampState(int camp) const {
    if (battleType != MeleeBattleType) return CampState::Normal;
    auto it = campStates.find(camp);
    return it == campStates.end() ? CampState::Normal : it->second;
}
