/*
 * Applies player commands to the battle world: placing, merging, copying, swapping and
 * strengthening heroes, and ending the battle. The hero commands first resolve the user id through
 * Player, which yields the summoner and so the camp whose board is changed. PlaceHero and
 * RemoveHero then do the shared work on that camp's cells. The frame number isn't used by the
 * handlers here.
 */
#include "battle/commands/BattleCommands.h"

#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "engine/EngineLogger.h"

namespace Quor {

namespace {

// Also returns null when there is no world. The handlers stop on null, which is why the code after
// it can use the world without another check.
Summoner* Player(int idUser, const char* what) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    Summoner* summoner = world ? world->Summoners().FindByIdUser(idUser) : nullptr;
    if (!summoner) Engine::EngineLogger::LogErrorFormat("{0} player error,idUser:{1}", what, idUser);
    return summoner;
}

// A started hero of that id and star on the cell, or null (logged).
Hero* PlaceHero(int camp, int heroId, int starLevel, int cellId, const char* what) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const CampMap* board = world->GetCampMap(camp);
    // The cell is checked before the hero is created, so a bad cell id leaves no stray hero
    // behind.
    if (!board || !board->GetCell(cellId)) {
        Engine::EngineLogger::LogErrorFormat("{0} cell error:{1}", what, cellId);
        return nullptr;
    }
    Hero* hero = world->Heroes().Create(heroId, camp, true);
    if (!hero) return nullptr;
    // Cell, star and strength are set before Start, so that the hero starts with its final values.
    hero->SetCellId(cellId);
    hero->StarLevel = starLevel;
    hero->StrengthLevel = 0;
    hero->Start();
    return hero;
}

void RemoveHero(int camp, int cellId) {
    HeroCollection& heroes = Engine::BattleEntity::Instance()->Heroes();
    // An empty cell is simply skipped.
    if (Hero* hero = heroes.FindByCellId(camp, cellId)) heroes.Delete(hero);
}

}  // namespace

void CreateHeroCommand::OnProcess(int /*frameRate*/, const CreateHeroInfo& info) {
    Summoner* summoner = Player(info.idUser, "CreateHeroCommand");
    if (!summoner) return;
    // The command names a slot of the player's deck, not a hero id. The negative test comes first
    // because the cast would turn -1 into a huge index.
    if (info.heroTypeIndex < 0 || static_cast<std::size_t>(info.heroTypeIndex) >= summoner->HeroesTypeId.size()) {
        Engine::EngineLogger::LogErrorFormat("CreateHeroCommand hero index error:{0}", info.heroTypeIndex);
        return;
    }
    PlaceHero(summoner->CampType(), summoner->HeroesTypeId[static_cast<std::size_t>(info.heroTypeIndex)],
              info.starLevel, info.cellId, "CreateHeroCommand");
}

void ComposeHeroCommand::OnProcess(int /*frameRate*/, const ComposeHeroInfo& info) {
    Summoner* summoner = Player(info.idUser, "ComposeHeroCommand");
    if (!summoner) return;
    // Both heroes leave before the merged one arrives, as it takes over the target cell. Merging
    // cell 3 into cell 7 leaves 3 empty and the new hero on 7.
    RemoveHero(summoner->CampType(), info.srcIndex);
    RemoveHero(summoner->CampType(), info.desIndex);
    PlaceHero(summoner->CampType(), info.heroTypeId, info.starLevel, info.desIndex, "ComposeHeroCommand");
}

// Unlike composing, copying removes nothing.
void CopyHeroCommand::OnProcess(int /*frameRate*/, const CopyHeroInfo& info) {
    Summoner* summoner = Player(info.idUser, "CopyHeroCommand");
    if (!summoner) return;
    PlaceHero(summoner->CampType(), info.heroTypeId, info.starLevel, info.desIndex, "CopyHeroCommand");
}

void SwapCellCommand::OnProcess(int /*frameRate*/, const SwapCellInfo& info) {
    Summoner* summoner = Player(info.idUser, "SwapCellCommand");
    if (!summoner) return;
    HeroCollection& heroes = Engine::BattleEntity::Instance()->Heroes();
    // Both heroes are looked up before either moves. If the first moved earlier, two heroes would
    // share the target cell and the second lookup could return the wrong one. An empty cell on
    // either side cancels the swap.
    Hero* a = heroes.FindByCellId(summoner->CampType(), info.srcIndex);
    Hero* b = heroes.FindByCellId(summoner->CampType(), info.desIndex);
    if (!a || !b) {
        Engine::EngineLogger::LogErrorFormat("SwapCellCommand cell error:{0},{1}", info.srcIndex, info.desIndex);
        return;
    }
    a->SetCellId(info.desIndex);
    b->SetCellId(info.srcIndex);
}

void StrengthHeroCommand::OnProcess(int /*frameRate*/, const StrengthHeroInfo& info) {
    if (Summoner* summoner = Player(info.idUser, "StrengthHeroCommand"))
        summoner->SetStrengthLevel(info.heroTypeIndex, info.strengthLevel);
}

// Just the battle state changes here; the message's fields aren't read.
void PvpInsEndCommand::OnProcess(int /*frameRate*/, const PvpInsEndInfo& /*info*/) {
    BattleDataMgr::Instance()->battleState = MsgBattleState::End;
}

}  // namespace Quor
