#pragma once
// Exports the UI widgets to the Lua UI as the module "Gui" (UIPackage, GRoot, GObject, Controller)
// and the event functions Gui.OnClick, Gui.OnChanged, Gui.OnRenderItem and Gui.OnClickItem.
// Events reach Lua through "Gui.Dispatch" in the state last registered; ReleaseGuiExports drops it
// before that state goes away.
namespace LuaBind {
class LuaState;
}

namespace UI {

void RegisterGuiExports(LuaBind::LuaState& lua);
void ReleaseGuiExports();

}  // namespace UI
