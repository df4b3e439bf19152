#pragma once
// The battle link over the native transport (four reconnect attempts one second apart), and its
// tutorial form, whose sends go to the local simulated server and whose transport never connects.
#include "net/Connection.h"

#include <functional>
#include <memory>

namespace GameMsg {
class BattleRecord;
}

namespace NetDriver {

class BattleConnection : public Connection {
public:
    static constexpr float ClientConnectDelay = 0.5f;

    BattleConnection();
    ~BattleConnection() override;

    void ConnectClient() override;
    void ReconnectInner() override;
    void Disconnect() override;
    void DisconnectInner() override;
    void Dispose() override;
    bool _SendMessage(ISender& sender, const std::any& data) override;
    void OnConnected() override;

protected:
    Parts PartsFor(const Engine::WorldContext& context) const override;

private:
    void OnClientConnected();
    bool clientTimerSet_ = false;
};

// The local battle server of tutorial battles, as the simulated connection drives it.
class ISimulateServer {
public:
    virtual ~ISimulateServer() = default;
    // A record the client sent (main thread).
    virtual void OnRecvMsg(int msgID, const GameMsg::BattleRecord& record) = 0;
    virtual void Update(float deltaSeconds) = 0;
    virtual void Dispose() {}
};

class BattleSimulateConnection : public BattleConnection {
public:
    // Makes the simulated server once the link counts as connected; unset: none is made.
    static inline std::function<std::unique_ptr<ISimulateServer>(BattleSimulateConnection&)> MakeServer;

    void Dispose() override;
    void Tick(float deltaSeconds) override;
    bool _SendMessage(ISender& sender, const std::any& data) override;
    void OnConnected() override;

    std::unique_ptr<ISimulateServer> server;

protected:
    Parts PartsFor(const Engine::WorldContext& context) const override;
};

}  // namespace NetDriver
