#pragma once
// A trap placed on a camp lane.
#include "engine/battleworld/BaseEntity.h"

namespace Quor {

class Pitfall : public Engine::BaseEntity {
public:
    Pitfall() = default;
};

}  // namespace Quor
