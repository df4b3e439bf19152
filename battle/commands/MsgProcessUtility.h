#pragma once
// Turns a recorded battle operation into a command info posted at the operation's frame. Nothing in the
// battle calls it: the battle library applies the operations and sends command lines.
#include "net/messages/BattleOpt.h"

namespace Quor {

class MsgProcessUtility {
public:
    MsgProcessUtility() = delete;

    // Actions 1 buy, 2-4 merges, 5 copy, 6 swap, 7 pre-cast, 8 cast; any other posts nothing. With
    // correctFrameRate the battle world is then corrected to the operation's frame. Nothing without a
    // battle world.
    static void ProcessMsgBattleOpt(const GameMsg::BattleOpt& info, bool correctFrameRate);
};

}  // namespace Quor
