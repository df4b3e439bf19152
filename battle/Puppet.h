#pragma once
// The holder of a deck hero type's super skill.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Puppet : public Engine::BaseEntity {
public:
    Puppet() = default;
};

}  // namespace Quor
