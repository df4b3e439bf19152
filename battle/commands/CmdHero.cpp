/*
 * Applies the hero lines to the battle world's hero collection: creation, cell swap, removal and
 * state values. The creating processors share one path: CreateHeroEntity validates the line,
 * builds the hero and stores its view position in appearPos, and PlayEffect then draws at that
 * position, so it must run second. Heroes are created and removed whatever the camp's state, while
 * effects, the purchase count and state values need a camp shown Normal.
 */
#include "battle/commands/CmdHero.h"

#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/ports/ActorViews.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

namespace {

constexpr int kMergeFx = 200000;
constexpr int kMergeBkgFx = 200003;
constexpr int kAddFx = 200001;
constexpr int kSpecialFx = 200200;
constexpr int kSpecialBkgFx = 200201;

bool IsNormal(int camp) { return BattleDataMgr::Instance()->GetCampState(camp) == CampState::Normal; }

}  // namespace

// Row, board and cell are all checked before Create, so a refused line leaves no hero behind.
Hero* CreateHero::CreateHeroEntity(std::span<const int> args) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const int id = args[2];
    const int cellId = args[5];
    const CampMap* board = world->GetCampMap(Camp());
    if (!Engine::ConfigDataGroup<Config::ConfigHeroUnit>::Instance()->Get(id) || !board || !board->GetCell(cellId)) {
        LogProcessError();
        return nullptr;
    }
    Hero* hero = world->Heroes().Create(id, Camp(), true);
    if (!hero) {
        LogProcessError();
        return nullptr;
    }
    hero->SetInstanceId(args[3]);
    hero->SetCellId(cellId);
    hero->StarLevel = args[4];
    hero->StrengthLevel = 0;
    hero->Start();
    // Read after the cell is set and the hero started; PlayEffect depends on this value.
    appearPos = hero->ViewPos;
    return hero;
}

// A global id without a path draws nothing.
void CreateHero::PlayEffect(int globalId, bool background) const {
    const std::string* path = StaticConfigUtil::GetGlobal(globalId);
    if (!path) return;
    FxManager::Instance().CreatePlay(*path, appearPos, false, false,
                                     background ? Engine::RenderLayer::RL_BkgEffect : Engine::RenderLayer::RL_Effect);
}

void CmdBuyHero::OnProcess(std::span<const int> args) {
    // The left operand creates the hero first, so a camp not shown Normal still gets its hero and
    // skips only the rest.
    if (!CreateHeroEntity(args) || !IsNormal(Camp())) return;
    // This branch returns before the counter: with BuyHeroCount at 3, such a line leaves 3, an
    // ordinary purchase makes it 4.
    if (args[6] == 1) {
        PlayEffect(kSpecialFx, false);
        PlayEffect(kSpecialBkgFx, true);
        return;
    }
    PlayEffect(kAddFx, false);
    if (Summoner* summoner = Engine::BattleEntity::Instance()->Summoners().FindByCamp(Camp())) {
        summoner->SetBuyHeroCount(summoner->BuyHeroCount + 1);
    }
}

void CmdAddHero::OnProcess(std::span<const int> args) {
    if (!CreateHeroEntity(args) || !IsNormal(Camp())) return;
    if (pCmd() == 2) {
        PlayEffect(kMergeFx, false);
        PlayEffect(kMergeBkgFx, true);
    } else {
        PlayEffect(kAddFx, false);
    }
}

void CmdChangeHeroCell::OnProcess(std::span<const int> args) {
    HeroCollection& heroes = Engine::BattleEntity::Instance()->Heroes();
    const int cellA = args[2];
    const int cellB = args[3];
    // Both heroes are looked up before either moves. With cells 4 and 7, moving the first to 7
    // early would leave two heroes matching a search for 7.
    Hero* a = heroes.FindByCellId(Camp(), cellA);
    Hero* b = heroes.FindByCellId(Camp(), cellB);
    if (!a || !b) {
        LogProcessError();
        return;
    }
    a->SetCellId(cellB);
    b->SetCellId(cellA);
    auto& events = Engine::EventDispatcher::Global();
    // Sent once both cells are final, so listeners never see a half-done swap.
    events.DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE, Camp());
    events.DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE, Camp());
}

void CmdDeleteHero::OnProcess(std::span<const int> args) {
    HeroCollection& heroes = Engine::BattleEntity::Instance()->Heroes();
    // An unknown instance id is ignored without a log entry.
    if (Hero* hero = heroes.FindActiveEntityByInstanceId(Camp(), args[2])) heroes.Recycle(hero, false);
}

void CmdUpdateHeroBuff::OnProcess(std::span<const int> args) {
    if (!IsNormal(Camp())) return;
    Hero* hero = Engine::BattleEntity::Instance()->Heroes().FindActiveEntityByInstanceId(Camp(), args[2]);
    if (hero) hero->States().UpdateStateValue(args[3], args[4]);
}

}  // namespace Quor
