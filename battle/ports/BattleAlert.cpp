#include "battle/ports/BattleAlert.h"

#include "util/MainThread.h"

namespace Quor {

namespace {
IBattleAlert* target = nullptr;
IBattleHud* hudTarget = nullptr;
}  // namespace

void BattleAlert::AddPostProcess(std::string_view name, float arg) {
    QUOR_ASSERT_MAIN_THREAD("BattleAlert::AddPostProcess");
    if (target) target->AddPostProcess(name, arg);
}

void BattleAlert::SetTarget(IBattleAlert* value) { target = value; }

void BattleHud::ShowText(std::string_view text, const Host::Vector3& position) {
    QUOR_ASSERT_MAIN_THREAD("BattleHud::ShowText");
    if (hudTarget) hudTarget->ShowText(text, position);
}

void BattleHud::SetTarget(IBattleHud* value) { hudTarget = value; }

}  // namespace Quor
