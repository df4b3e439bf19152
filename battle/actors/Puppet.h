#pragma once
// The holder of a deck hero type's super skill: an actor without skill slots of its own. No battle
// creates one, so the battle world's puppet collection stays empty.
#include "battle/actors/Actor.h"

namespace Quor {

class Puppet : public Actor {
public:
    Puppet() = default;
    int GetAddLevel() const override { return 0; }

protected:
    void InitSkillsType() override {}
};

}  // namespace Quor
