/*
 * Hands each alert or HUD text straight to the port running at that moment; without one the call
 * returns silently and nothing is kept for later.
 */
#include "battle/ports/BattleAlert.h"

#include "battle/ports/BattleScenePorts.h"
#include "util/MainThread.h"

namespace Quor {

void BattleAlert::AddPostProcess(std::string_view name, float arg) {
    QUOR_ASSERT_MAIN_THREAD("BattleAlert::AddPostProcess");
    if (IBattleAlert* alert = RunningPorts().alert) alert->AddPostProcess(name, arg);
}

void BattleHud::ShowText(std::string_view text, const Host::Vector3& position) {
    QUOR_ASSERT_MAIN_THREAD("BattleHud::ShowText");
    if (IBattleHud* hud = RunningPorts().hud) hud->ShowText(text, position);
}

}  // namespace Quor
