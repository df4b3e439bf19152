/*
 * Passes raw frames and the loss of the link to the installed call, or to MainLogic when none is
 * set.
 */
#include "net/battle/BattleLogicLink.h"

#include "battle/MainLogic.h"

namespace NetDriver {

void BattleLogicLink::RcvMsg(const std::uint8_t* frame, std::uint16_t length) {
    if (OnRcvMsg)
        OnRcvMsg(frame, length);
    else
        MainLogic::OnRcvMsg(frame, length);
}

void BattleLogicLink::Disconnected() {
    if (OnDisconnect)
        OnDisconnect();
    else
        MainLogic::OnDisconnect();
}

}  // namespace NetDriver
