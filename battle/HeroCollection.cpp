/*
 * Leaves hero storage and updating to the base collection.
 */
#include "battle/HeroCollection.h"

namespace Quor {

HeroCollection::HeroCollection(int campCount, bool sortInstanceId) : EntityCollection<Hero>(campCount, sortInstanceId) {
    // During construction, a further subclass's override is not reached.
    OnInit();
}

void HeroCollection::Update(float delta) { EntityCollection<Hero>::Update(delta); }

}  // namespace Quor
