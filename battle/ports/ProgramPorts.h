#pragma once
// The ports the program's battle scenes take: Lua through the UI bridge, the link through the battle
// connection, sound effects through the sound manager, and for the managers that are not there yet a
// null form that logs once what it drops.
#include "battle/ports/BattleScenePorts.h"

namespace Quor {

BattleScenePorts ProgramPorts();

}  // namespace Quor
