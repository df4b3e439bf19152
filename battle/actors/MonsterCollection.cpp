/*
 * Builds each monster with its views attached and sets up the wave creator and two attack-target
 * lists that suit the battle type. OnInit chooses these once, from inside the constructor. When a
 * monster change is reported through OnChangeAction, the affected lists are only marked as not
 * collected; AttackTargets and FindByFront later go through AtkList for the targets.
 */
#include "battle/actors/MonsterCollection.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/ports/BattleScenePorts.h"

namespace Quor {

namespace {

constexpr int kPve = 2;
constexpr int kMelee = 1000;

// One component implements all four view interfaces, so the same pointer is passed four times.
void RecordingViews(Monster& monster) {
    auto* view = monster.AddComponent<RecordingMonsterView>();
    monster.SetViews(view, view, view, view);
}

}  // namespace

MonsterCollection::MonsterCollection(int campCount, bool sortInstanceId)
    : EntityCollection<Monster>(campCount, sortInstanceId) {
    // During construction this virtual call resolves to this class's own OnInit, so an override in
    // a subclass would not run here.
    OnInit();
}

Monster* MonsterCollection::ConstructEntity(int id) {
    // The views go on before the id, which loads the row.
    Monster* monster = EntityCollection<Monster>::ConstructEntity(0);
    const MonsterViewFactory views = RunningPorts().monsterViews;
    (views ? views : &RecordingViews)(*monster);
    monster->InitId(id);
    return monster;
}

void MonsterCollection::OnInit() {
    // Both lists are still null at this point, which the handler's null checks allow for; they are
    // null again after OnDispose.
    OnChangeAction.Combine({this, &MonsterCollection::OnChangeMonsters});
    // A missing camp list is logged by GetEntities; its target list then stays empty.
    const auto* camp0 = GetEntities(0);
    const auto* camp1 = GetEntities(1);
    const int type = BattleDataMgr::Instance()->BattleType();
    isPve = type == kPve;
    if (isPve) {
        creator = std::make_unique<PVEMonsterCreator>();
        // In PvE each list takes both camps, in swapped order, so a change in either camp affects
        // both lists.
        atkListA = std::make_unique<PVEAttackTargetList>(camp0, camp1);
        atkListB = std::make_unique<PVEAttackTargetList>(camp1, camp0);
        return;
    }
    if (type != kMelee) creator = std::make_unique<PVPMonsterCreator>();
    atkListA = std::make_unique<PVPAttackTargetList>(camp0);
    atkListB = std::make_unique<PVPAttackTargetList>(camp1);
}

void MonsterCollection::OnDispose() {
    atkListA.reset();
    atkListB.reset();
    creator.reset();
}

void MonsterCollection::OnRollback() {
    if (creator) creator->Rollback();
}

IAttackTargetList* MonsterCollection::AttackTargetList(int camp) const {
    if (camp == 0) return atkListA.get();
    if (camp == 1) return atkListB.get();
    return nullptr;
}

const std::vector<Monster*>* MonsterCollection::AttackTargets(int camp) {
    IAttackTargetList* list = AttackTargetList(camp);
    return list ? &list->AtkList() : nullptr;
}

// Equal distances are settled by instance id, so the order of the list does not matter. With
// distances 40, 55, 55 and ids 7, 9, 8, the second monster replaces the first, then id 8 replaces
// id 9.
Monster* MonsterCollection::FindByFront(int camp) {
    const auto* list = AttackTargets(camp);
    if (!list || list->empty()) return nullptr;
    Monster* best = (*list)[0];
    for (std::size_t i = 1; i < list->size(); ++i) {
        Monster* m = (*list)[i];
        if (m->MoveDist() > best->MoveDist() ||
            (m->MoveDist() == best->MoveDist() && m->InstanceId() < best->InstanceId()))
            best = m;
    }
    return best;
}

void MonsterCollection::OnChangeMonsters(Engine::BaseEntity* item, bool /*add*/) {
    const int camp = item->CampType();
    if (camp == 1) {
        if (atkListB) atkListB->SetCollected(false);
        if (isPve && atkListA) atkListA->SetCollected(false);
    } else if (camp == 0) {
        if (atkListA) atkListA->SetCollected(false);
        if (isPve && atkListB) atkListB->SetCollected(false);
    }
}

}  // namespace Quor
