/*
 * Holds one player's battle values, filled from the hero info message, and passes changes on to
 * the Lua UI and the melee board. InitInfo and PreStart write the fields directly, without any UI
 * call. After that the setters for life, energy, hero count, monster energy and ranking return
 * early when the value is unchanged, so repeating a value sends nothing. Energy figures go out for
 * the own camp only, while life is sent for every camp with a flag telling them apart.
 */
#include "battle/actors/Summoner.h"

#include "battle/actors/SummonerCollection.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "battle/ports/BattleAlert.h"
#include "battle/ports/LuaCommandSink.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigSurvivalModePhasesUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"
#include "util/StringFormat.h"

namespace Quor {

namespace {

std::vector<int> Ints(const std::vector<std::uint32_t>& values) {
    std::vector<int> out;
    out.reserve(values.size());
    for (std::uint32_t v : values) out.push_back(static_cast<int>(v));
    return out;
}

}  // namespace

void Summoner::OnInitial() {
    QUOR_ASSERT_MAIN_THREAD("Summoner::OnInitial");
    BaseEntity::OnInitial();
    SkillComp = AddComponent<SummonerSkillComponent>();
}

void Summoner::InitInfo(const GameMsg::MsgHero::HEROINFO& info) {
    QUOR_ASSERT_MAIN_THREAD("Summoner::InitInfo");
    IdUser = static_cast<int>(info.Iduser);
    HeroesTypeId = Ints(info.HeroTypeId);
    HeroesLev = Ints(info.HeroLev);
    // Types and levels are matched by index, so a short level list is logged and filled up with
    // level 1. Five heroes with three levels get 1 for the last two.
    if (HeroesLev.size() < HeroesTypeId.size()) {
        Engine::EngineLogger::LogErrorFormat("HeroLev is short,idUser:{0},heroes:{1},levels:{2}", IdUser,
                                             HeroesTypeId.size(), HeroesLev.size());
        HeroesLev.resize(HeroesTypeId.size(), 1);
    }
    // Cuts off surplus levels, so that both lists end up the same length.
    HeroesLev.resize(HeroesTypeId.size());
    // Strength levels use the same index as HeroesTypeId and start at 0.
    heroesStrLev.assign(HeroesTypeId.size(), 0);
    CriticalBase = static_cast<int>(info.CriteBase);
    CriticalBaseEx = static_cast<int>(info.CriteBaseEx);
    Life = static_cast<int>(info.Life);
    Energy = static_cast<int>(info.Money);
    InitiativeTalentId = Ints(info.InitiativeTalentId);
    PassiveTalentId = Ints(info.PassiveTalentId);
}

void Summoner::PreStart() {
    BaseEntity::PreStart();
    BuyHeroCount = 0;
    // SetRanking takes 0 to mean that this player has not been knocked out yet.
    Ranking = 0;
    KillMonsterEnergy = 0;
}

void Summoner::RefreshHeroes() {
    LuaCommandSink::Call("CmdBattleHeros", {HeroesTypeId, InitiativeTalentId, IsOwnCamp()});
}

void Summoner::RefreshEnergy() {
    if (!IsOwnCamp()) return;
    // The price shown is that of the next hero: after 3 purchases it asks for the cost of number
    // 4.
    LuaCommandSink::Call("CmdRefreshBuyHeroEnergy", {Energy, StaticConfigUtil::GetCostEnergy(BuyHeroCount + 1)});
    LuaCommandSink::Call("CmdRefreshLaunchTalentEnergy",
                         {Energy, SkillComp ? SkillComp->TalentsCost : std::vector<int>()});
}

void Summoner::RefreshKillMonsterEnergy() {
    if (!IsOwnCamp()) return;
    const auto* phase = Engine::ConfigDataGroup<Config::ConfigSurvivalModePhasesUnit>::Instance()->Get(
        BattleDataMgr::Instance()->CurrPhase);
    // Without a row for the current phase there is no trigger value to show, so nothing is sent.
    if (!phase) return;
    LuaCommandSink::Call("CmdMeleeMonsterEnergy", {KillMonsterEnergy, phase->poptrigger()});
}

void Summoner::SetLife(int value) {
    // Clamping comes before the comparison, so a negative value at life 0 counts as no change.
    if (value < 0) value = 0;
    if (value == Life) return;
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    // This must run before Life is overwritten, because it compares the new value with the old
    // one. Only a loss in the own camp sets off the alert, and only while rendering.
    if (value < Life && IsOwnCamp() && world && world->IsPlayRender()) BattleAlert::AddPostProcess("BloodAlert", 1.5f);
    Life = value;
    LuaCommandSink::Call("CmdShowBattleLife", {Life, IsOwnCamp()});
    if (world && world->MeleeCells()) world->MeleeCells()->SetCellHp(CampType(), Life);
}

void Summoner::SetEnergy(int value) {
    if (value < 0) value = 0;
    if (value == Energy) return;
    Energy = value;
    RefreshEnergy();
}

void Summoner::SetBuyHeroCount(int value) {
    if (value == BuyHeroCount) return;
    BuyHeroCount = value;
    if (IsOwnCamp()) {
        // Only the hero price depends on the count, so the talent energy is not sent again.
        LuaCommandSink::Call("CmdRefreshBuyHeroEnergy", {Energy, StaticConfigUtil::GetCostEnergy(BuyHeroCount + 1)});
    }
}

void Summoner::SetKillMonsterEnergy(int value) {
    if (value == KillMonsterEnergy) return;
    KillMonsterEnergy = value;
    RefreshKillMonsterEnergy();
}

void Summoner::SetRanking(int value, int killerCamp) {
    if (value == Ranking) return;
    // Has to be read before Ranking is overwritten. Going from 0 to 3 is a knock-out and lowers
    // the alive count; a later change from 3 to 2 is a correction and leaves the count alone.
    const bool firstRanking = Ranking == 0;
    Ranking = value;
    KillerCamp = killerCamp;
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    // Without a world the ranking and killer are still stored, but no count, board or UI is
    // touched.
    if (!world) return;
    // A corrected ranking is the same knock-out: the alive count drops once.
    if (firstRanking && value != 0) world->Summoners().AliveCount -= 1;
    const int ownCamp = BattleDataMgr::Instance()->OwnCamp();
    MeleeCells* board = world->MeleeCells();
    // State 1 marks a knock-out by the own camp, state 2 one by any other camp.
    if (board) board->SetKoState(CampType(), killerCamp == ownCamp ? 1 : 2);
    if (IsOwnCamp()) return;
    // The board changes at a knock-out, not at its correction.
    if (firstRanking && value != 0) world->Summoners().SetMeleeStyle(world->Summoners().AliveCount, CampType());
    if (killerCamp == ownCamp) LuaCommandSink::Call("CmdMeleeKill", {CampType()});
}

void Summoner::PlayEnergyHUD(int value, int cellIndex) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    // The text appears only for the own camp, while rendering and with a map loaded.
    if (!IsOwnCamp() || !world || !world->IsPlayRender() || !world->GameMap()) return;
    const CampMap* board = world->GameMap()->GetCampMap(MapCamp::A);
    const Cell* cell = board ? board->GetCell(cellIndex) : nullptr;
    if (!cell) return;
    Host::Vector3 position = cell->Pos.ToVector3();
    // Raises the text above the cell; position is a local copy, so the cell itself does not move.
    position.y += 0.5f;
    BattleHud::ShowText(Util::Format("Energy{0}", value), position);
}

// If a type occurs twice, the first index wins; -1 means the type is not in the deck.
int Summoner::FindHeroTypeIdIndex(int typeId) const {
    for (std::size_t i = 0; i < HeroesTypeId.size(); ++i)
        if (HeroesTypeId[i] == typeId) return static_cast<int>(i);
    return -1;
}

// An unknown hero gets level 1, the same value InitInfo uses for missing levels.
int Summoner::FindHeroLev(int typeId) const {
    const int index = FindHeroTypeIdIndex(typeId);
    return index < 0 || static_cast<std::size_t>(index) >= HeroesLev.size()
               ? 1
               : HeroesLev[static_cast<std::size_t>(index)];
}

// An unknown type passes -1 on, which the range check in GetStrengthLevelByIndex turns into 0.
int Summoner::FindStrengthLevel(int typeId) const { return GetStrengthLevelByIndex(FindHeroTypeIdIndex(typeId)); }

int Summoner::GetStrengthLevelByIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= heroesStrLev.size()) return 0;
    return heroesStrLev[static_cast<std::size_t>(index)];
}

void Summoner::SetStrengthLevel(int index, int value) {
    // An index outside the deck is ignored, so the list never grows beyond the size InitInfo gave
    // it.
    if (index < 0 || static_cast<std::size_t>(index) >= heroesStrLev.size()) return;
    heroesStrLev[static_cast<std::size_t>(index)] = value;
}

int Summoner::FindInitiativeTalentIdIndex(int talentId) const {
    for (std::size_t i = 0; i < InitiativeTalentId.size(); ++i)
        if (InitiativeTalentId[i] == talentId) return static_cast<int>(i);
    return -1;
}

}  // namespace Quor
