#pragma once
// The battle scene's link port over the battle connection of the running world: each call finds the
// connection afresh (it ends with its world) and sends through its senders. Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgPM.h"

namespace NetDriver {

class Connection;

class BattleLinkPort final : public Quor::IBattleLink {
public:
    // The one port the program's battle scenes use.
    static BattleLinkPort& Program();

    void SendRateDone() override;
    void Disconnect() override;
    void ActiveClose() override;
    void StartHeartbeat() override;
    void StartUnloadBattle() override;
    void SendSurrender() override;
    void SendExpression(int expressionId) override;
    void SelectAttackPattern(int pattern, int camp) override;
    void SendBattlePM(std::string_view words) override;

private:
    // The running world's battle connection; null (logged with `what`) when there is none.
    static Connection* Battle(std::string_view what);

    // The reused records of the surrender, the attack pattern and the console text.
    GameMsg::MsgAction surrender_;
    GameMsg::MsgBattleOpt pattern_;
    GameMsg::MsgPM pm_;
};

}  // namespace NetDriver
