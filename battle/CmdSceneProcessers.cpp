/*
 * Handles two commands from the battle library, one for catch-up replay and one for the end of the
 * battle. Both take their value from Camp() rather than the arguments, and log an error and stop
 * when the world or scene they need is absent.
 */
#include "battle/BattleScene.h"
#include "battle/CmdInsEnd.h"
#include "battle/CmdPursueFrame.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Summoner.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/LuaCommandSink.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

void CmdPursueFrame::OnProcess(std::span<const int> /*args*/) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) {
        LogProcessError();
        return;
    }
    // A value other than 1 or 2 changes nothing.
    if (Camp() == EnterPursue) {
        world->SetPlayRender(false);
    } else if (Camp() == LeavePursue) {
        world->SetPlayRender(true);
        Summoner* self = world->Summoners().FindByIdUser(BattleDataMgr::Instance()->SelfIdUser());
        if (self && self->SkillComp) self->SkillComp->RefreshOwnerCdUI();
        // The boss countdown missed the replayed frames.
        if (PVPMonsterCreator* creator = world->Monsters().PvpCreator()) {
            // The time is reset before the Lua call, so the display does not start from the stale
            // value.
            creator->SetBossGenerateTime(-1);
            LuaCommandSink::Call("CmdDisplayBossCd");
        }
    }
}

void CmdInsEnd::OnProcess(std::span<const int> /*args*/) {
    BaseBattleScene* scene = BaseBattleScene::Current();
    if (!scene) {
        LogProcessError();
        return;
    }
    // A scene without a link still ends.
    if (IBattleLink* link = scene->Ports().link) {
        link->Disconnect();
        link->ActiveClose();
    }
    scene->EndBattle(Camp());
}

}  // namespace Quor
