#pragma once
// The monsters of a battle, per camp lane. It builds monsters with their views, owns the wave creator
// and the two attack-target lists of the battle type, marks the lists stale when monsters come and go,
// and answers the front-monster choice. Its own tick makes nothing: every monster comes from the add
// command. The target lists read camp lists 0 and 1, so it needs at least two camps.
#include "battle/actors/AttackTargetList.h"
#include "battle/actors/Monster.h"
#include "battle/actors/MonsterCreator.h"
#include "engine/battleworld/EntityCollection.h"

#include <memory>
#include <vector>

namespace Quor {

class MonsterCollection : public Engine::EntityCollection<Monster> {
public:
    MonsterCollection(int campCount, bool isSortInstanceId);

    // The monsters skills of camp `camp` aim at (camp 0 or 1); null for another camp.
    const std::vector<Monster*>* AttackTargets(int camp);
    IAttackTargetList* AttackTargetList(int camp) const;
    // The monster farthest along the lane among the camp's targets; on equal distance the lower
    // instance id. Null when there is none.
    Monster* FindByFront(int camp);
    // The wave creator of the battle type; null in melee battles.
    IMonsterCreator* MonsterCreator() const { return creator.get(); }
    PVPMonsterCreator* PvpCreator() const { return dynamic_cast<PVPMonsterCreator*>(creator.get()); }
    PVEMonsterCreator* PveCreator() const { return dynamic_cast<PVEMonsterCreator*>(creator.get()); }

protected:
    void OnInit() override;
    void OnRollback() override;
    void OnDispose() override;
    Monster* ConstructEntity(int id) override;

private:
    void OnChangeMonsters(Engine::BaseEntity* item, bool add);

    std::unique_ptr<IAttackTargetList> atkListA;
    std::unique_ptr<IAttackTargetList> atkListB;
    std::unique_ptr<IMonsterCreator> creator;
    bool isPve = false;
};

// A monster view that records what the monster asked of it; the default views of a monster.
class RecordingMonsterView : public RecordingRenderComponent,
                             public ISkinComponent,
                             public IMonsterView,
                             public IMonsterHUD {
public:
    void SwitchSkin(int value) override { skin = value; }
    void StartHitEffect() override { ++hitFlashes; }
    void ResetSmooth() override { ++smoothResets; }
    void PlayRun() override { ++runs; }
    void PlayAttack(const Host::Vector3& aim, const std::string& effect) override {
        lastAim = aim;
        castEffect = effect;
        ++attacks;
    }
    float GetPlaySpeed() const override { return playSpeed; }
    void PlayDamage(int damage, bool isCritical) override {
        lastDamage = damage;
        lastCritical = isCritical;
        ++damages;
    }
    void ShowStateIcon(const std::string& icon) override { icons.push_back(icon); }
    void ReleaseStateIcon(const std::string& icon) override { std::erase(icons, icon); }

    int skin = 1;
    int hitFlashes = 0, smoothResets = 0, runs = 0, attacks = 0, damages = 0;
    int lastDamage = 0;
    bool lastCritical = false;
    Host::Vector3 lastAim;
    std::string castEffect;
    float playSpeed = 1.0f;
    std::vector<std::string> icons;
};

}  // namespace Quor
