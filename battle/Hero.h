#pragma once
// A hero standing on a cell of its camp.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Hero : public Engine::BaseEntity {
public:
    Hero() = default;
};

}  // namespace Quor
