/*
 * Maps one battle operation message onto one command post: the action number picks the command
 * type and fixes the order in which the message's data fields enter the argument list. Each
 * command reads its arguments by position, so the lists must keep their order.
 */
#include "battle/commands/MsgProcessUtility.h"

#include "battle/commands/BattleCommands.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

void MsgProcessUtility::ProcessMsgBattleOpt(const GameMsg::BattleOpt& info, bool correctFrameRate) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    const int frame = static_cast<int>(info.FrameNum);
    const int user = static_cast<int>(info.IdUser);
    const int data1 = static_cast<int>(info.Data1);
    const int data2 = static_cast<int>(info.Data2);
    const int data3 = static_cast<int>(info.Data3);
    const int data4 = static_cast<int>(info.Data4);
    const int action = static_cast<int>(info.Action);
    Engine::CommandCollection& cmd = world->Cmd();
    switch (action) {
        case 1: cmd.Get<CreateHeroCommand>()->Post(frame, {user, data1, 1, data2}); break;
        // The three actions share one command, which gets the action as its last argument. Data4
        // moves ahead of data2 and data3: action 3 with data 7, 1, 2, 9 posts {user, 7, 9, 1, 2,
        // 3}.
        case 2:
        case 3:
        case 4: cmd.Get<ComposeHeroCommand>()->Post(frame, {user, data1, data4, data2, data3, action}); break;
        case 5: cmd.Get<CopyHeroCommand>()->Post(frame, {user, data1, data4, data2, data3}); break;
        case 6: cmd.Get<SwapCellCommand>()->Post(frame, {user, data1, data2}); break;
        case 7: cmd.Get<PreSuperSkillCommand>()->Post(frame, {user, data1}); break;
        case 8: cmd.Get<SuperSkillCommand>()->Post(frame, {user, data1}); break;
        default: break;
    }
    // Runs for an unknown action as well, since the default case only leaves the switch.
    if (correctFrameRate) world->SetCorrectFrameRate(frame);
}

}  // namespace Quor
