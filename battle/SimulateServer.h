#pragma once
// The battle server of the offline tutorial battles, played inside the client: it answers the login and
// loading messages, sends both rosters, ticks a frame every 100 ms and turns each player operation into
// the battle operation a real server would broadcast. Every answer is framed like a received battle
// message and handed to the battle link's own handler, so the receivers and the battle library cannot
// tell it from a server. It decides no rule. Main thread only.
#include "battle/MainLogic.h"
#include "net/battle/BattleConnection.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgSycFrameNum.h"

#include <cstdint>
#include <vector>

namespace NetDriver {
class SocketEventHandler;
class SocketSenderFactory;
}  // namespace NetDriver

namespace Quor {

class SimulateServer final : public NetDriver::ISimulateServer, public MainLogic::ISimulateServer {
public:
    static constexpr std::uint32_t PLAYER_ID = 100;
    static constexpr std::uint32_t AI_ID = 101;
    static constexpr double tickIntervalTime = 100.0;  // milliseconds
    // A long engine frame (a stall, a debugger) sends at most this many ticks; the rest is dropped.
    static constexpr int MaxTicksPerUpdate = 10;

    SimulateServer(NetDriver::SocketEventHandler& eventHandler, NetDriver::SocketSenderFactory& senderFactory);
    ~SimulateServer() override;
    SimulateServer(const SimulateServer&) = delete;
    SimulateServer& operator=(const SimulateServer&) = delete;

    // The live server, or null.
    static SimulateServer* Instance() { return instance; }
    // The simulated battle link makes its server through this.
    static void Install();

    void OnRecvMsg(int msgID, const GameMsg::BattleRecord& record) override;
    void OnSendCmd(EN_BATTLE_UI_TO_DLL action, const std::uint32_t* id, std::span<const CmdArg> args) override;
    void Update(float deltaSeconds) override;
    void Dispose() override;

    // While set no frame ticks are made and no time accumulates.
    bool suspend = false;
    double TickElapseTime() const { return tickElapseTime; }
    std::uint32_t FrameNum() const { return frameNum; }
    const std::vector<GameMsg::MsgHero::HEROINFO>& Infos() const { return infos; }

private:
    void SendMsg(int msgID, const GameMsg::BattleRecord& record);
    void SendTick();
    void SendOpt(std::uint32_t user, GameMsg::MsgBattleOpt::ActionType action, std::uint32_t data1,
                 std::uint32_t data2);
    GameMsg::MsgHero::HEROINFO Roster(bool ai, const std::string& psUser) const;
    void AnswerToken(const GameMsg::BattleRecord& record);

    static inline SimulateServer* instance = nullptr;
    NetDriver::SocketEventHandler* eventHandler;
    NetDriver::SocketSenderFactory* senderFactory;
    NetDriver::BaseStructSend sendCache;
    GameMsg::MsgSycFrameNum syncFrameMsg;
    GameMsg::MsgBattleOpt optMsg;
    double tickElapseTime = 0.0;
    std::uint32_t frameNum = 0;
    std::vector<GameMsg::MsgHero::HEROINFO> infos;
    bool disposed = false;
};

}  // namespace Quor
