#pragma once
// The summoners (players) of a battle, one per camp: created from the battle data's rosters, each camp's
// display state set, cooldowns started at battle start, the players still alive counted.
#include "battle/actors/Summoner.h"
#include "engine/battleworld/EntityCollection.h"

#include <vector>

namespace Quor {

class SummonerCollection : public Engine::EntityCollection<Summoner> {
public:
    SummonerCollection(int campCount, bool isSortInstanceId);

    // False until the battle logic has set the summoners up.
    bool IsInit() const { return isInit; }
    void SetInit(bool value) { isInit = value; }

    // Once per battle: one summoner per roster of the battle data. A roster naming a camp outside the
    // camp lists, or a camp named twice, is refused (logged) and none is created.
    void InitSummoners();
    // Battle start: every player's cooldowns.
    void StartSummonersSkill();
    Summoner* FindByCamp(int camp) const;
    Summoner* FindByIdUser(int idUser) const;
    // The other players still alive, with their camps.
    void GetOtherAliveCamps(std::vector<Summoner*>& summoners, std::vector<int>& camps) const;

    // The melee board after the world is built (deathCamp -1) and after each knock-out of another player
    // (its heroes and monsters leave, the Lua UI hears the alive count): the style of `count`, the
    // opponents' cells, positions, pips and display states. Nothing outside melee battles.
    void SetMeleeStyle(int count, int deathCamp);

    int AliveCount = 0;  // players not yet ranked

protected:
    void OnInit() override;
    void OnDispose() override;

private:
    bool isInit = false;
};

}  // namespace Quor
