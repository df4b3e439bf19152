/*
 * Carries received messages from the receiving thread to the main thread. ProcessNetMsg decodes a
 * receiver and Enqueue queues it, waiting while the queue is full; OnUpdate takes receivers out,
 * applies them and returns them to the connection's factory. Takes and Clear share one mutex, and
 * a session number lets CancelWaits end a wait.
 */
#include "net/SocketEventHandler.h"

#include "engine/EngineLogger.h"
#include "net/Connection.h"
#include "net/messages/BaseStructRecv.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace NetDriver {

SocketEventHandler::SocketEventHandler(Connection* context)
    : m_context(context), consumerThread_(std::this_thread::get_id()) {}

void SocketEventHandler::Dispose() {
    // The queue is emptied while the context is still set; a second Dispose skips the hook because
    // the pointer is null by then.
    Clear();
    if (m_context) OnRemoveContext(m_context);
    m_context = nullptr;
}

void SocketEventHandler::Clear() {
    std::lock_guard lock(consumeMutex_);
    mSafeQueue.Clear();
}

void SocketEventHandler::OnTimeout(SocketErrorType) {
    if (m_context) m_context->Reconnect();
}

bool SocketEventHandler::TakeReceiver(std::unique_ptr<IReceiver>& receiver) {
    std::lock_guard lock(consumeMutex_);
    return mSafeQueue.TryDequeue(receiver);
}

void SocketEventHandler::OnUpdate(float) {
    // The count is fixed at entry, so messages arriving meanwhile wait for the next update and
    // cannot prolong this one.
    const int count = mSafeQueue.Count();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<IReceiver> receiver;
        // Clear may have emptied the queue since the count was taken.
        if (!TakeReceiver(receiver)) break;
        if (receiver) ProcessMsg(std::move(receiver));
        // A message may end the link (a kick): what is still queued belongs to nobody.
        if (m_context && m_context->IsDisposed()) break;
    }
}

void SocketEventHandler::ProcessMsg(std::unique_ptr<IReceiver> receiver) {
    receiver->Process();
    if (m_context && m_context->receiverFactory) {
        // The id is read before the move: within one call's arguments, the receiver could be moved
        // away first.
        const int id = receiver->MsgID();
        m_context->receiverFactory->RecycleReceiver(id, std::move(receiver));
    }
}

bool SocketEventHandler::WaitForRoom(unsigned session) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WaitMillis));
    return Session() == session;
}

void SocketEventHandler::Enqueue(std::unique_ptr<IReceiver> receiver) {
    // Read once before the first try, so a cancel at any later point, even between two waits, is
    // noticed.
    const unsigned session = Session();
    while (!mSafeQueue.TryEnqueue(std::move(receiver))) {
        // The thread that drains the queue never waits for itself: it applies the backlog first.
        if (OnConsumerThread()) {
            OnUpdate(0.0f);
            if (mSafeQueue.TryEnqueue(std::move(receiver))) return;
            Engine::EngineLogger::LogErrorFormat("Receive queue full, message {0} dropped", receiver->MsgID());
            return;
        }
        // After a cancel the receiver is freed on return, without being queued.
        if (!WaitForRoom(session)) return;
    }
}

void SocketEventHandler::ProcessNetMsg(const BaseStructRecv& view, std::unique_ptr<IReceiver> receiver) {
    if (!receiver) return;
    std::string error;
    // A receiver whose read failed is freed here and does not go back to the pool.
    if (!receiver->Read(view, error)) {
        LogReadError(receiver.get(), error);
        return;
    }
    Enqueue(std::move(receiver));
}

void SocketEventHandler::LogReadError(const IReceiver* receiver, const std::string& error) {
    Engine::EngineLogger::LogErrorFormat("Read Error:___{0}", error);
    // rfind from position 0 tests only for a prefix, so text following the fixed phrase still
    // matches.
    if (!receiver || error.rfind(kRequiredMissing, 0) != 0) return;
    const char* mangled = typeid(*receiver).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence the free deleter; if demangling fails,
    // the mangled name is logged.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           &std::free);
    Engine::EngineLogger::LogErrorFormat("Receiver is:____{0}", status == 0 && name ? name.get() : mangled);
}

}  // namespace NetDriver
