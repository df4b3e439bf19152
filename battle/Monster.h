#pragma once
// A monster walking a camp lane.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Monster : public Engine::BaseEntity {
public:
    Monster() = default;
};

}  // namespace Quor
