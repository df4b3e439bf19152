/*
 * Applies the player and talent lines to the Summoner of the line's camp, which FindPlayer looks
 * up and logs when absent. The melee target and phase lines instead use the camp field as their
 * value and change the melee board or the shared battle data.
 */
#include "battle/commands/CmdPlayer.h"

#include "battle/actors/SummonerCollection.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MeleeCells.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

Summoner* PlayerCmdProcesser::FindPlayer() const {
    Summoner* summoner = Engine::BattleEntity::Instance()->Summoners().FindByCamp(Camp());
    if (!summoner) LogProcessError();
    return summoner;
}

void CmdModPlayerKillEnergy::OnProcess(std::span<const int> args) {
    if (Summoner* summoner = FindPlayer()) summoner->SetKillMonsterEnergy(args[2]);
}

void CmdTalentSkill::OnProcess(std::span<const int> args) {
    Summoner* summoner = FindPlayer();
    // A player without a skill component ignores the launch.
    if (summoner && summoner->SkillComp) summoner->SkillComp->OnLaunchTalentSkill(args[2]);
}

void CmdModTalentId::OnProcess(std::span<const int> args) {
    Summoner* summoner = FindPlayer();
    if (!summoner) return;
    // Finds the slot holding the old talent id; a negative index means the player does not hold
    // it, and nothing is replaced.
    const int index = summoner->FindInitiativeTalentIdIndex(args[2]);
    if (index < 0) return;
    // Stored before RefreshTalent, which is told only the slot.
    summoner->InitiativeTalentId[static_cast<std::size_t>(index)] = args[3];
    if (summoner->SkillComp) summoner->SkillComp->RefreshTalent(index);
}

void CmdModPlayerMoney::OnProcess(std::span<const int> args) {
    Summoner* summoner = FindPlayer();
    if (!summoner) return;
    // The cell and amount come together or not at all.
    if (args.size() >= 5 && args[3] >= 0) summoner->PlayEnergyHUD(args[4], args[3]);
    // The new total, not a gain, set whether or not the HUD played: args[2] = 120 sets 120 even if
    // args[4] is 20.
    summoner->SetEnergy(args[2]);
}

void CmdModPlayerHP::OnProcess(std::span<const int> args) {
    if (Summoner* summoner = FindPlayer()) summoner->SetLife(args[2]);
}

void CmdModPlayerRanking::OnProcess(std::span<const int> args) {
    if (Summoner* summoner = FindPlayer()) summoner->SetRanking(args[2], args[3]);
}

void CmdSelectAtkPlayer::OnProcess(std::span<const int> /*args*/) {
    if (MeleeCells* board = Engine::BattleEntity::Instance()->MeleeCells()) board->SetSelectedFlag(Camp());
}

void CmdModPhase::OnProcess(std::span<const int> /*args*/) {
    BattleDataMgr* data = BattleDataMgr::Instance();
    // The phase is kept even without a world, and is written before the own player's kill energy
    // is refreshed.
    data->CurrPhase = Camp();
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    if (Summoner* own = world->Summoners().FindByCamp(data->OwnCamp())) own->RefreshKillMonsterEnergy();
}

}  // namespace Quor
