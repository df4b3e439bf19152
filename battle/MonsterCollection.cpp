#include "battle/MonsterCollection.h"

namespace Quor {

MonsterCollection::MonsterCollection(int campCount, bool sortInstanceId)
    : EntityCollection<Monster>(campCount, sortInstanceId) {
    OnInit();
}

void MonsterCollection::OnInit() {
    OnChangeAction.Combine({this, &MonsterCollection::OnMonsterChange});
    // Each camp attacks the other camp's lane; a missing camp list is logged by GetEntities.
    targets[0] = GetEntities(1);
    targets[1] = GetEntities(0);
}

void MonsterCollection::OnDispose() {
    // The camp lists are gone with the disposal.
    targets[0] = nullptr;
    targets[1] = nullptr;
}

const std::vector<Monster*>* MonsterCollection::AttackTargets(int camp) const {
    return camp == 0 || camp == 1 ? targets[camp] : nullptr;
}

void MonsterCollection::OnMonsterChange(Engine::BaseEntity* /*item*/, bool /*add*/) {}

}  // namespace Quor
