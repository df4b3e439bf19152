#pragma once
// The summoners (players) of a battle, one per camp.
#include "battle/Summoner.h"
#include "engine/battleworld/EntityCollection.h"

namespace Quor {

class SummonerCollection : public Engine::EntityCollection<Summoner> {
public:
    SummonerCollection(int campCount, bool isSortInstanceId);

    // False until the battle logic has set the summoners up.
    bool IsInit() const { return isInit; }
    void SetInit(bool value) { isInit = value; }

protected:
    void OnInit() override;

private:
    bool isInit = false;
};

}  // namespace Quor
