#pragma once
// A player of the battle, one per camp.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Summoner : public Engine::BaseEntity {
public:
    Summoner() = default;
};

}  // namespace Quor
