#pragma once
// The event handler of a connection: its transport reports received data, connection, failures
// and disconnection here (on network threads); received messages wait in a bounded queue for the
// main thread, which applies them in the connection's tick.
#include "net/IReceiver.h"
#include "net/PartRegistry.h"
#include "net/SocketTypes.h"
#include "util/ThreadSafeQueue_SPSC.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace NetDriver {

class BaseStructRecv;
class Connection;

class SocketEventHandler {
public:
    static constexpr int QueueCapacity = 512;
    static constexpr int WaitMillis = 20;

    explicit SocketEventHandler(Connection* context);
    virtual ~SocketEventHandler() = default;
    SocketEventHandler(const SocketEventHandler&) = delete;
    SocketEventHandler& operator=(const SocketEventHandler&) = delete;

    virtual void OnRemoveContext(Connection*) {}
    virtual bool Initialize() { return true; }
    virtual void Dispose();
    // Empties the receive queue; safe from any thread (it excludes the main thread's take).
    virtual void Clear();
    // Stream data (the lobby link), valid during the call.
    virtual void OnRead(const std::uint8_t* /*bytes*/, int /*index*/, int /*length*/) {}
    // One whole frame in the transport's memory, valid during the call.
    virtual void OnRead(const std::uint8_t* /*buffer*/, int /*length*/, std::uint16_t /*type*/) {}
    virtual void OnStartConnect() {}
    virtual void OnConnected() {}
    virtual void OnConnectFail(SocketErrorType) {}
    virtual void OnSocketException() {}
    virtual void OnTimeout(SocketErrorType);
    virtual void OnDisconnect(SocketErrorType) {}
    // Main thread: applies the receivers queued at entry, in arrival order.
    virtual void OnUpdate(float deltaSeconds);
    virtual void ProcessMsg(std::unique_ptr<IReceiver> receiver);
    // Queues the receiver, waiting while the queue is full (never on the consuming thread itself).
    void Enqueue(std::unique_ptr<IReceiver> receiver);
    // Reads the receiver from the view and queues it; a failed read is logged and dropped.
    void ProcessNetMsg(const BaseStructRecv& view, std::unique_ptr<IReceiver> receiver);
    // A failed read: the failure, and for a missing required value the receiver that read it.
    static void LogReadError(const IReceiver* receiver, const std::string& error);

    // Ends every wait for room in the queues (the transport is going away); later waits start anew.
    void CancelWaits() { session_.fetch_add(1, std::memory_order_acq_rel); }

    Connection* Context() const { return m_context; }
    int QueuedCount() const { return mSafeQueue.Count(); }

protected:
    // Whether the calling thread is the one that drains the queues (the main thread).
    bool OnConsumerThread() const { return std::this_thread::get_id() == consumerThread_; }
    // Waits WaitMillis; false when a CancelWaits since `session` ends the wait.
    bool WaitForRoom(unsigned session);
    unsigned Session() const { return session_.load(std::memory_order_acquire); }
    bool TakeReceiver(std::unique_ptr<IReceiver>& receiver);

    Util::ThreadSafeQueue_SPSC<std::unique_ptr<IReceiver>> mSafeQueue{QueueCapacity};
    Connection* m_context;
    bool m_enable = true;
    // Taken around each take from the queues and around Clear, never while a message is applied.
    std::recursive_mutex consumeMutex_;

private:
    std::thread::id consumerThread_;
    std::atomic<unsigned> session_{0};
};

using EventHandlerRegistry = PartRegistry<SocketEventHandler, Connection*>;

}  // namespace NetDriver
