#pragma once
// The player of one camp: deck, critical bases, talents, life, energy, heroes bought, melee ranking and
// kill energy; owns the talent and cooldown component. Stores what the battle library sends and tells
// the Lua UI, the melee board and the alert overlay. The entity id equals the camp. Main thread only.
#include "engine/battleworld/BaseEntity.h"
#include "net/messages/MsgHero.h"

#include <vector>

namespace Quor {

class SummonerSkillComponent;

class Summoner : public Engine::BaseEntity {
public:
    Summoner() = default;

    // Copies one player's start record. Deck levels missing from the record are 1 (logged).
    void InitInfo(const GameMsg::MsgHero::HEROINFO& info);
    void SetLife(int value);
    void SetEnergy(int value);
    void SetKillMonsterEnergy(int value);
    void SetBuyHeroCount(int value);
    void SetRanking(int value, int killerCamp);
    void RefreshHeroes();
    void RefreshEnergy();
    void RefreshKillMonsterEnergy();
    // The floating energy number over a cell of the own board.
    void PlayEnergyHUD(int value, int cellIndex);

    int FindHeroTypeIdIndex(int typeId) const;
    int FindHeroLev(int typeId) const;
    int FindStrengthLevel(int typeId) const;
    int GetStrengthLevelByIndex(int index) const;
    void SetStrengthLevel(int index, int value);
    int FindInitiativeTalentIdIndex(int talentId) const;

    void PreStart() override;

    int IdUser = 0;
    std::vector<int> HeroesTypeId;
    std::vector<int> HeroesLev;
    std::vector<int> heroesStrLev;
    int CriticalBase = 0;
    int CriticalBaseEx = 0;
    std::vector<int> InitiativeTalentId;
    std::vector<int> PassiveTalentId;
    int Life = 0;
    int Energy = 0;
    int BuyHeroCount = 0;
    int Ranking = 0;
    int KillerCamp = 0;
    int KillMonsterEnergy = 0;
    SummonerSkillComponent* SkillComp = nullptr;  // a component of this summoner

protected:
    void OnInitial() override;
};

}  // namespace Quor
