#include "battle/ports/BattleAlert.h"

namespace Quor {

namespace {
IBattleAlert* target = nullptr;
IBattleHud* hudTarget = nullptr;
}  // namespace

void BattleAlert::AddPostProcess(std::string_view name, float arg) {
    if (target) target->AddPostProcess(name, arg);
}

void BattleAlert::SetTarget(IBattleAlert* value) { target = value; }

void BattleHud::ShowText(std::string_view text, const Host::Vector3& position) {
    if (hudTarget) hudTarget->ShowText(text, position);
}

void BattleHud::SetTarget(IBattleHud* value) { hudTarget = value; }

}  // namespace Quor
