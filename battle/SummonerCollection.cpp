/*
 * The constructor runs OnInit itself, so a new collection starts with isInit false.
 */
#include "battle/SummonerCollection.h"

namespace Quor {

SummonerCollection::SummonerCollection(int campCount, bool sortInstanceId)
    : EntityCollection<Summoner>(campCount, sortInstanceId) {
    OnInit();
}

void SummonerCollection::OnInit() { isInit = false; }

}  // namespace Quor
