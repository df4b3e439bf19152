#pragma once
// The monsters of a battle, per camp lane. Its two attack-target lists are camp lists 0 and 1, so
// it needs at least two camps.
#include "battle/Monster.h"
#include "engine/battleworld/EntityCollection.h"

#include <vector>

namespace Quor {

class MonsterCollection : public Engine::EntityCollection<Monster> {
public:
    MonsterCollection(int campCount, bool isSortInstanceId);

    // The monsters camp `camp` attacks (camp lists 0 and 1); null when that camp list is missing.
    const std::vector<Monster*>* AttackTargets(int camp) const;

protected:
    void OnInit() override;
    void OnDispose() override;

private:
    void OnMonsterChange(Engine::BaseEntity* item, bool add);

    const std::vector<Monster*>* targets[2] = {nullptr, nullptr};
};

}  // namespace Quor
