#pragma once
// The ports the program's battle scenes take: Lua through the UI bridge, the link through the battle
// connection, and for the managers that are not there yet a null form that logs once what it drops.
#include "battle/ports/BattleScenePorts.h"

namespace Quor {

BattleScenePorts ProgramPorts();
// The actors' static seams in their program forms (Lua commands through the UI bridge; alert and HUD
// texts dropped, logged once), until a test sets its own.
void InstallProgramSeams();

}  // namespace Quor
