/*
 * Fills a cached target list on the first read after it was marked stale, keeping the monsters
 * enabled at that moment.
 */
#include "battle/actors/AttackTargetList.h"

namespace Quor {

const std::vector<Monster*>& PVPAttackTargetList::AtkList() {
    if (!collected) {
        collected = true;
        CollectAtkList();
    }
    return atkList;
}

void PVPAttackTargetList::CollectAtkList() {
    ++collectCount;
    atkList.clear();
    if (!list) return;
    for (Monster* monster : *list)
        if (monster->Enable()) atkList.push_back(monster);
}

void PVEAttackTargetList::CollectAtkList() {
    // This call clears the list, so the other camp's monsters must be appended after it.
    PVPAttackTargetList::CollectAtkList();
    if (!otherList) return;
    for (Monster* monster : *otherList)
        if (monster->Enable() && monster->MovePointIndex >= ChangeAtkRule) atkList.push_back(monster);
}

}  // namespace Quor
