#pragma once
// Receivers and senders made by message id. Idle receivers are pooled per id (two each): the
// receiving thread takes from a pool, the main thread gives back after processing.
#include "net/IReceiver.h"
#include "util/ThreadSafeQueue_SPSC.h"

#include <map>
#include <memory>
#include <mutex>

namespace NetDriver {

class SocketReceiverFactory {
public:
    static constexpr int PoolCapacity = 2;
    using Pool = Util::ThreadSafeQueue_SPSC<std::unique_ptr<IReceiver>>;

    virtual ~SocketReceiverFactory() = default;

    // An idle pooled receiver of the id, else a new one from _GetReceiver; null for an unknown id.
    std::unique_ptr<IReceiver> CreateReceiver(int msgID);
    // Offers `r` to the pool of `msgID` (made when missing); a full pool drops it.
    void RecycleReceiver(int msgID, std::unique_ptr<IReceiver> r);
    // Empties every pool and the map.
    void Dispose();
    // Idle receivers pooled for the id.
    int PooledCount(int msgID);

protected:
    // Makes a new receiver; the base makes none (logged).
    virtual std::unique_ptr<IReceiver> _GetReceiver(int msgID);

private:
    std::mutex mutex_;  // guards the map; each pool is one producer (main) and one consumer
    std::map<int, std::unique_ptr<Pool>> dicReceiver;
};

class BattleSocketReceiverFactory : public SocketReceiverFactory {
public:
    virtual bool IsRtsMsg(int) const { return false; }
};

class SocketSenderFactory {
public:
    virtual ~SocketSenderFactory() = default;
    std::unique_ptr<ISender> CreateSender(int msgID) { return _GetSender(msgID); }

protected:
    virtual std::unique_ptr<ISender> _GetSender(int msgID);
};

}  // namespace NetDriver
