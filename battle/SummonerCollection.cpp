#include "battle/SummonerCollection.h"

namespace Quor {

SummonerCollection::SummonerCollection(int campCount, bool isSortInstanceId)
    : EntityCollection<Summoner>(campCount, isSortInstanceId) {
    OnInit();
}

void SummonerCollection::OnInit() { isInit = false; }

}  // namespace Quor
