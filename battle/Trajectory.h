#pragma once
// A projectile in flight.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Trajectory : public Engine::BaseEntity {
public:
    Trajectory() = default;
};

}  // namespace Quor
