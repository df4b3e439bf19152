#pragma once
// Calls from the program into the Lua UI by command name ("UIManager.Command"), the names
// themselves, and the reconnect give-up dialog.
#include "lua/LuaState.h"
#include "lua/LuaValue.h"
#include "util/Delegate.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

namespace UI {

class UIHelper {
public:
// clang-format off
#define QUOR_UI_COMMANDS(X)                                                                                            \
    X(CmdDestroyUI)                                                                                                    \
    X(CmdStartLobby)                                                                                                   \
    X(CmdStartLogin) X(CmdStartUnloadBattle) X(CmdLoginHandShakeComplete) X(CmdPMCommand) X(CmdPushBeKicked)           \
        X(CmdRunLobby) X(CmdStartPvpBattle) X(CmdStartMeleeBattle) X(CmdStartLoading) X(CmdBattleHeros)                \
            X(CmdBossSpriteText) X(CmdSetBossInfo) X(CmdShowBossGenerateTime) X(CmdDisplayBossCd) X(CmdShowBattleLife) \
                X(CmdBattleEnd) X(CmdEndLoading) X(CmdShowBattleLoadingProgress) X(CmdShowRandomBoss) X(CmdPveWave)    \
                    X(CmdMeleeMonsterEnergy) X(CmdMeleeSwitchStyle) X(CmdMeleeKill) X(CmdTargetTypeChange)             \
                        X(CmdRefreshHeroCdTime) X(CmdRefreshTalentCdTime) X(CmdRefreshHeroCount)                       \
                            X(CmdRefreshPublicCdTime) X(CmdPlaySuperSkillEffect) X(CmdRefreshBuyHeroEnergy)            \
                                X(CmdRefreshLaunchTalentEnergy) X(CmdGetSuperSkillEffect) X(CmdBattleGuideStep)        \
                                    X(CmdBattleStareGuide) X(CmdSecondBattleGuide) X(CmdBattlePause)                   \
                                        X(CmdBattleGuideComplete) X(CmdReceiveExpression) X(CmdInSecondBattle)         \
                                            X(CmdReconnect) X(CmdReconnectFail) X(CmdSpineAnimationComplete)           \
                                                X(CmdSDKInitSuccess) X(CmdSDKLoginSuccess) X(CmdSDKLogoutSuccess)
// clang-format on
#define QUOR_UI_COMMAND_CONSTANT(name) static constexpr const char* name = #name;
    QUOR_UI_COMMANDS(QUOR_UI_COMMAND_CONSTANT)
#undef QUOR_UI_COMMAND_CONSTANT
#define QUOR_UI_COMMAND_NAME(name) #name,
    // Every command name, in table order.
    static constexpr std::array<std::string_view, 47> CommandNames = {QUOR_UI_COMMANDS(QUOR_UI_COMMAND_NAME)};
#undef QUOR_UI_COMMAND_NAME
#undef QUOR_UI_COMMANDS
    // Names with a constant that the program never sends.
    static constexpr std::array<std::string_view, 3> NeverSent = {"CmdRefreshHeroCdTime", "CmdPlaySuperSkillEffect",
                                                                  "CmdBattleStareGuide"};

    // "UIManager.Command" with `cmdName` and `args`, when the Lua UI has started.
    static void CallLuaFunc(std::string_view cmdName, std::span<const LuaBind::LuaValue> args = {});
    static void CallLuaFunc(std::string_view cmdName, std::initializer_list<LuaBind::LuaValue> args) {
        CallLuaFunc(cmdName, std::span<const LuaBind::LuaValue>(args.begin(), args.size()));
    }
    // As above; `funcResult` reads the handler's results. False when the command did not run.
    static bool CallLuaFunc(std::string_view cmdName, const LuaBind::ResultReader& funcResult,
                            std::span<const LuaBind::LuaValue> args = {});
    // Tells the Lua UI that a link (0 lobby, 1 battle) gave up reconnecting ("CmdReconnectFail"),
    // with `retry` as the function its retry button calls. Retry() runs the last one too.
    static void ReconnectFail(int socketType, Act<> retry);
    // Runs the retry the last give-up offered, once.
    static void Retry();

private:
    static inline Act<> retry_;
};

}  // namespace UI
