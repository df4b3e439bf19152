#pragma once
// Where the library's own frames to the battle server go (operations as 1007, the reconnect query as
// 1010): a sender set here (tests record with one), else the battle transport while it is connected.
#include "halvex/rules/Battle.h"

namespace Halvex {

void SetBattleSender(HalvexRules::FrameSender* sender);
HalvexRules::FrameSender* BattleSender();

}  // namespace Halvex
