#pragma once
// Where the library's own frames to the battle server go (operations as 1007, the reconnect query as
// 1010): the battle transport sets its sender while it is connected; none means nothing is sent.
#include "halvex/rules/Battle.h"

namespace Halvex {

void SetBattleSender(HalvexRules::FrameSender* sender);
HalvexRules::FrameSender* BattleSender();

}  // namespace Halvex
