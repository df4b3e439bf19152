#pragma once
// The heroes on the cells of each camp. Its render update is the base one plus hero picking.
#include "battle/Hero.h"
#include "engine/battleworld/EntityCollection.h"

namespace Quor {

class HeroCollection : public Engine::EntityCollection<Hero> {
public:
    HeroCollection(int campCount, bool isSortInstanceId);

    void Update(float delta) override;
};

}  // namespace Quor
