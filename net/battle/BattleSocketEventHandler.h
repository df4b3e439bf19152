#pragma once
// The battle link's handler: every frame goes whole into a byte ring for the native battle logic,
// and the messages the client applies itself are decoded into receivers on the delivering thread.
// The main thread's update applies the receivers first, then hands the raw frames on in order.
#include "net/SocketEventHandler.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BattleFrame.h"
#include "util/Delegate.h"
#include "util/ThreadSafeByteBuffer_SPSC.h"

#include <array>
#include <atomic>
#include <memory>

namespace NetDriver {

class BattleSocketEventHandler : public SocketEventHandler {
public:
    static constexpr int HEAD_SIZE = BattleFrame::HEAD_SIZE;
    static constexpr int RingCapacity = 2048;
    static constexpr float LoginDelay = 0.01f;

    explicit BattleSocketEventHandler(Connection* context);
    ~BattleSocketEventHandler() override;

    void Dispose() override;
    void Clear() override;
    using SocketEventHandler::OnRead;
    void OnRead(const std::uint8_t* buffer, int length, std::uint16_t type) override;
    void OnConnected() override;
    void OnConnectFail(SocketErrorType type) override;
    void OnSocketException() override;
    void OnDisconnect(SocketErrorType type) override;
    void OnUpdate(float deltaSeconds) override;
    void ProcessMsg(std::unique_ptr<IReceiver> receiver) override;

    // Bytes waiting in the ring (length fields included).
    int RingSize() const { return mSafeByteBuffer.Size(); }

private:
    // Main thread: the login message of the battle world.
    void SendLogin();
    // Main thread: hands every raw frame of the ring to the native logic.
    void DrainFrames();
    void ArmLoginTimer();

    std::unique_ptr<BaseStructRecv> mStruct;  // delivering thread only
    Util::ThreadSafeByteBuffer_SPSC mSafeByteBuffer{RingCapacity};
    std::array<std::uint8_t, BattleFrame::MAX_FRAME> msgBuffer{};  // main thread only
    std::atomic<bool> loginPending_{false};                        // asked for by OnConnected, armed by the main thread
    bool timerSet_ = false;
    bool draining_ = false;
};

}  // namespace NetDriver
