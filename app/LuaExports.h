#pragma once
// Exports the engine-core classes to the Lua UI: Engine.Utils, Engine.TimeUtils,
// Engine.LocalDataManager, Engine.Localization, UI.UIGameClient.ReStartUp and UI.UIInterface.GetFPS /
// GetPing.
//
// Dates travel as tables with the fields of Lua's os.date("*t"): year, month, day, hour, min, sec,
// plus msec and kind ("Local", "Utc" or "Unspecified"); os.time accepts them. A date handed in needs
// year, month and day; the time of day defaults to 00:00:00.000 and kind to "Local".
// Vectors travel as tables { x =, y =, z = }.
namespace LuaBind {
class LuaState;
}

namespace UI {

void RegisterEngineExports(LuaBind::LuaState& lua);

}  // namespace UI
