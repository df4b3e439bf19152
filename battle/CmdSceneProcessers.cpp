#include "battle/BattleScene.h"
#include "battle/CmdInsEnd.h"
#include "battle/CmdPursueFrame.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

void CmdPursueFrame::OnProcess(const std::vector<int>& /*args*/) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) {
        LogProcessError();
        return;
    }
    if (Camp() == EnterPursue) {
        world->SetPlayRender(false);
    } else if (Camp() == LeavePursue) {
        world->SetPlayRender(true);
    }
}

void CmdInsEnd::OnProcess(const std::vector<int>& /*args*/) {
    BaseBattleScene* scene = BaseBattleScene::Current();
    if (!scene) {
        LogProcessError();
        return;
    }
    if (IBattleLink* link = scene->Ports().link) {
        link->Disconnect();
        link->ActiveClose();
    }
    scene->EndBattle(Camp());
}

}  // namespace Quor
