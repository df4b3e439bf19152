/*
 * Turns the battle data's rosters into one summoner per camp and keeps the other players' melee
 * display in step with who is left. InitSummoners checks the rosters, then creates, fills and
 * starts the summoners; StartSummonersSkill runs their cooldowns later, when the battle starts.
 * SetMeleeStyle relies on those summoners: it asks GetOtherAliveCamps for the unranked opponents
 * and passes their camps to the melee board. Camp states live in BattleDataMgr, so both steps
 * write them there.
 */
#include "battle/actors/SummonerCollection.h"

#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "battle/ports/LuaCommandSink.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"

#include <set>

namespace Quor {

SummonerCollection::SummonerCollection(int campCount, bool sortInstanceId)
    : EntityCollection<Summoner>(campCount, sortInstanceId) {
    OnInit();
}

void SummonerCollection::OnInit() { isInit = false; }

void SummonerCollection::OnDispose() { isInit = false; }

void SummonerCollection::InitSummoners() {
    if (isInit) return;
    BattleDataMgr* data = BattleDataMgr::Instance();
    std::set<std::uint32_t> seen;
    // The whole roster is checked before anything is created, so a bad entry can't leave half a
    // set of players. With two camp lists, camp 2 is refused; with camps 0 and 0, the second
    // insert fails and the roster is refused.
    for (const auto& info : data->HeroesInfo) {
        if (info.Camp >= static_cast<std::uint32_t>(CampCount()) || !seen.insert(info.Camp).second) {
            Engine::EngineLogger::LogErrorFormat("InitSummoners camp error:{0},idUser:{1}", info.Camp, info.Iduser);
            return;
        }
    }
    // Set after the check, so a refused roster leaves isInit false and a later call checks again.
    isInit = true;
    for (const auto& info : data->HeroesInfo) {
        const int camp = static_cast<int>(info.Camp);
        AliveCount += 1;
        Summoner* summoner = Create(camp, camp, true);
        if (!summoner) continue;
        // The record goes in before Start, because SummonerSkillComponent::Start sizes its costs
        // and launch records from InitiativeTalentId.
        summoner->InitInfo(info);
        const bool melee = data->BattleType() == BattleDataMgr::MeleeBattleType;
        // Outside melee each camp starts Normal. In melee just the own camp does; the others stay
        // hidden until SetMeleeStyle has given them a cell.
        data->SetCampState(camp, !melee || camp == data->OwnCamp() ? CampState::Normal : CampState::Hide);
        summoner->Start();
        summoner->RefreshHeroes();
        summoner->RefreshEnergy();
        LuaCommandSink::Call("CmdShowBattleLife", {summoner->Life, summoner->IsOwnCamp()});
    }
}

void SummonerCollection::StartSummonersSkill() {
    for (const auto& info : BattleDataMgr::Instance()->HeroesInfo) {
        Summoner* summoner = FindByCamp(static_cast<int>(info.Camp));
        if (summoner && summoner->SkillComp) summoner->SkillComp->StartCd();
    }
}

Summoner* SummonerCollection::FindByCamp(int camp) const {
    const auto* list = GetEntities(camp);
    return list && !list->empty() ? list->front() : nullptr;
}

Summoner* SummonerCollection::FindByIdUser(int idUser) const {
    for (int camp = 0; camp < CampCount(); ++camp) {
        const auto* list = GetEntities(camp);
        if (!list || list->empty()) continue;
        if (list->front()->IdUser == idUser) return list->front();
    }
    return nullptr;
}

// The two lists run in parallel: summoners[i] belongs to camps[i], in roster order. SetMeleeStyle
// depends on this when it pairs positions and life with cells. A Ranking of 0 means the player is
// not yet ranked.
void SummonerCollection::GetOtherAliveCamps(std::vector<Summoner*>& summoners, std::vector<int>& camps) const {
    summoners.clear();
    camps.clear();
    const BattleDataMgr* data = BattleDataMgr::Instance();
    for (const auto& info : data->HeroesInfo) {
        const int camp = static_cast<int>(info.Camp);
        if (camp == data->OwnCamp()) continue;
        if (camp < 0 || camp >= CampCount()) continue;
        Summoner* summoner = FindByCamp(camp);
        if (summoner && summoner->Ranking == 0) {
            summoners.push_back(summoner);
            camps.push_back(camp);
        }
    }
}

namespace {

template <class T>
void RecycleCamp(Engine::EntityCollection<T>& collection, int camp) {
    // The entities are gathered in a separate list first, so recycling them doesn't change the
    // list being walked.
    std::vector<T*> list;
    collection.GetActiveEntities(camp, list);
    for (T* item : list) collection.Recycle(item, true);
}

}  // namespace

void SummonerCollection::SetMeleeStyle(int count, int deathCamp) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    MeleeCells* board = world ? world->MeleeCells() : nullptr;
    if (!board) return;
    if (deathCamp >= 0) {
        RecycleCamp(world->Heroes(), deathCamp);
        RecycleCamp(world->Monsters(), deathCamp);
        LuaCommandSink::Call("CmdMeleeSwitchStyle", {AliveCount});
    }
    board->SetStyleAliveCount(count);
    std::vector<Summoner*> summoners;
    std::vector<int> camps;
    GetOtherAliveCamps(summoners, camps);
    // When the board reports no switch, positions, pips and camp states are left as they are.
    if (!board->SwitchStyle(count, camps)) return;
    // The style is read back from the board after the switch, and everything below follows it.
    // Normal turns on the point effect of map side B; the other styles place the summoners on
    // their cells and show their life there.
    const CellStyle style = board->CurrStyle();
    if (style == CellStyle::Normal) {
        if (world->GameMap()) world->GameMap()->SetPointEffectEnable(MapCamp::B, true);
    } else {
        for (std::size_t i = 0; i < summoners.size(); ++i) {
            summoners[i]->Pos = Engine::FVector2(board->GetPosition(camps[i]));
            board->SetCellHp(camps[i], summoners[i]->Life);
        }
    }
    CampState state;
    switch (style) {
        case CellStyle::Mini: state = CampState::Mini; break;
        case CellStyle::HDMini: state = CampState::HDMini; break;
        case CellStyle::Normal: state = CampState::Normal; break;
        default: return;  // the camps keep the Hide of their creation
    }
    BattleDataMgr* data = BattleDataMgr::Instance();
    for (const int camp : camps) {
        // The state is stored before the event goes out, so a listener that reads the camp's state
        // finds the new one.
        data->SetCampState(camp, state);
        Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, camp);
    }
}

}  // namespace Quor
