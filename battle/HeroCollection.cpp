#include "battle/HeroCollection.h"

namespace Quor {

HeroCollection::HeroCollection(int campCount, bool isSortInstanceId)
    : EntityCollection<Hero>(campCount, isSortInstanceId) {
    OnInit();
}

void HeroCollection::Update(float delta) { EntityCollection<Hero>::Update(delta); }

}  // namespace Quor
