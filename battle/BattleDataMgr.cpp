#include "battle/BattleDataMgr.h"

CampState BattleDataMgr::GetCampState(int camp) const {
    if (battleType != MeleeBattleType) return CampState::Normal;
    auto it = campStates.find(camp);
    return it == campStates.end() ? CampState::Normal : it->second;
}
