/*
 * Lends receivers by message id and takes them back for reuse, so that frequent messages need not
 * allocate each time. CreateReceiver tries the id's pool and falls back to _GetReceiver, which
 * derived factories override; RecycleReceiver makes a pool on the first return. Senders have no
 * pool.
 */
#include "net/SocketReceiverFactory.h"

#include "engine/EngineLogger.h"

namespace NetDriver {

std::unique_ptr<IReceiver> SocketReceiverFactory::CreateReceiver(int msgID) {
    Pool* pool = nullptr;
    {
        // The lock covers only the lookup. The map holds pools by pointer, so adding other ids
        // does not move this one.
        std::lock_guard lock(mutex_);
        auto it = dicReceiver.find(msgID);
        if (it != dicReceiver.end()) pool = it->second.get();
    }
    std::unique_ptr<IReceiver> receiver;
    // A pool once made lives until Dispose, which runs only when no frame is delivered any more.
    if (pool && pool->TryDequeue(receiver) && receiver) return receiver;
    return _GetReceiver(msgID);
}

void SocketReceiverFactory::RecycleReceiver(int msgID, std::unique_ptr<IReceiver> r) {
    if (!r) return;
    std::lock_guard lock(mutex_);
    auto& pool = dicReceiver[msgID];
    if (!pool) pool = std::make_unique<Pool>(PoolCapacity);
    // With a capacity of 2, a third idle receiver of the same id is freed.
    pool->TryEnqueue(std::move(r));  // a full pool leaves `r` here, freed on return
}

void SocketReceiverFactory::Dispose() {
    std::lock_guard lock(mutex_);
    for (auto& [id, pool] : dicReceiver) pool->Clear();
    dicReceiver.clear();
}

int SocketReceiverFactory::PooledCount(int msgID) {
    std::lock_guard lock(mutex_);
    auto it = dicReceiver.find(msgID);
    // Looks up with find, so asking about an unknown id creates no pool.
    return it == dicReceiver.end() ? 0 : it->second->Count();
}

std::unique_ptr<IReceiver> SocketReceiverFactory::_GetReceiver(int msgID) {
    Engine::EngineLogger::LogErrorFormat("_GetReceiver not implemented: {0}", msgID);
    return nullptr;
}

std::unique_ptr<ISender> SocketSenderFactory::_GetSender(int msgID) {
    Engine::EngineLogger::LogErrorFormat("_GetSender not implemented: {0}", msgID);
    return nullptr;
}

}  // namespace NetDriver
