/*
 * Forwards one event from the global dispatcher to the Lua UI. The constructor subscribes
 * OnGuideEventFlag, which picks out the wave boss flag and has Notify log it and send the command.
 * Dispose unsubscribes, and the destructor calls it too, so the dispatcher keeps no callback into
 * a dead object.
 */
#include "battle/CheckSecondGuide.h"

#include "battle/ports/LuaCommandSink.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

namespace Quor {

namespace {
constexpr int kGuideEvent = Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID;
constexpr int kFlagWaveBoss = 2000;

const char* FlagName(CheckSecondGuide::GuideStepFlag flag) {
    switch (flag) {
        case CheckSecondGuide::GuideStepFlag::AppearBoss: return "AppearBoss";
        case CheckSecondGuide::GuideStepFlag::BuyHero: return "BuyHero";
        case CheckSecondGuide::GuideStepFlag::TalentSkill: return "TalentSkill";
        default: return "None";
    }
}
}  // namespace

CheckSecondGuide::CheckSecondGuide() {
    Engine::EventDispatcher::Global().Regist(kGuideEvent, Act<int>(this, &CheckSecondGuide::OnGuideEventFlag));
}

CheckSecondGuide::~CheckSecondGuide() { Dispose(); }

void CheckSecondGuide::Dispose() {
    if (disposed) return;
    disposed = true;
    // Builds the same object and method pair as the constructor, since that pair identifies the
    // subscription to remove.
    Engine::EventDispatcher::Global().UnRegist(kGuideEvent, Act<int>(this, &CheckSecondGuide::OnGuideEventFlag));
}

void CheckSecondGuide::OnGuideEventFlag(int flag) {
    // A later wave boss raises 2000 again; isTipAppearBoss lets just the first through.
    if (flag != kFlagWaveBoss || isTipAppearBoss) return;
    isTipAppearBoss = true;
    Notify(GuideStepFlag::AppearBoss);
}

void CheckSecondGuide::Notify(GuideStepFlag flag) {
    Engine::EngineLogger::Log(std::string("指引操作:") + FlagName(flag));
    LuaCommandSink::Call("CmdSecondBattleGuide", {static_cast<int>(flag)});
}

}  // namespace Quor
