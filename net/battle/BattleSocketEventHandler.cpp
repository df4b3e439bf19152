/*
 * Moves battle frames from the delivering thread to the main thread, and turns link events into a
 * login or a reconnect. OnRead queues each frame and decodes those the client needs; OnUpdate arms
 * a waiting login, runs the base update and then drains the ring. loginPending_ carries the login
 * request between threads, and consumeMutex_ keeps Clear and a dequeue apart. When the link fails
 * or is lost, queued data is cleared before a reconnect is asked for.
 */
#include "net/battle/BattleSocketEventHandler.h"

#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "net/Connection.h"
#include "net/battle/BattleLogicLink.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgSimClientApplyIns.h"
#include "net/messages/MsgUserToken.h"
#include "util/TimerManager.h"

#include <exception>

namespace NetDriver {
namespace {

// The messages the client applies itself; the others reach only the native logic.
bool Decoded(int id) { return GameMsg::IsDecodedBattleMsg(id); }

Util::TimerManager* Timers() {
    return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->TimerManager() : nullptr;
}

}  // namespace

BattleSocketEventHandler::BattleSocketEventHandler(Connection* context) : SocketEventHandler(context) {}

BattleSocketEventHandler::~BattleSocketEventHandler() {
    if (timerSet_)
        if (auto* timers = Timers()) timers->ClearTimer(Act<>(this, &BattleSocketEventHandler::SendLogin));
}

void BattleSocketEventHandler::Dispose() {
    if (timerSet_) {
        if (auto* timers = Timers()) timers->ClearTimer(Act<>(this, &BattleSocketEventHandler::SendLogin));
        // Lowered so that the destructor finds no timer left to clear.
        timerSet_ = false;
    }
    SocketEventHandler::Dispose();
}

void BattleSocketEventHandler::Clear() {
    // Clearing removes data as a consumer does, and the ring allows one consumer at a time, so
    // DrainFrames takes this lock as well.
    std::lock_guard lock(consumeMutex_);
    mSafeByteBuffer.Clear();
    mSafeQueue.Clear();
}

void BattleSocketEventHandler::OnRead(const std::uint8_t* buffer, int length, std::uint16_t type) {
    if (!BattleFrame::Accept(buffer, length, type)) return;
    // Whole frame into the ring first, so even a body that fails to decode reaches the native logic.
    const unsigned session = Session();
    for (;;) {
        const auto result = mSafeByteBuffer.TryEnqueue(buffer, length);
        if (result == Util::ThreadSafeByteBuffer_SPSC::EnqueueResult::Accepted) break;
        // Waiting cannot help a frame larger than the ring, so it is dropped instead of looping
        // forever.
        if (result == Util::ThreadSafeByteBuffer_SPSC::EnqueueResult::NeverFits) {
            Engine::EngineLogger::LogErrorFormat("Battle frame of {0} bytes never fits the ring, dropped", length);
            return;
        }
        // This thread is the one that empties the ring, so waiting here would never end. It runs
        // OnUpdate once and tries again; if it is already inside OnUpdate, the frame is dropped
        // instead.
        if (OnConsumerThread()) {
            // The main thread feeds itself (the simulated server): it hands the backlog on first.
            if (draining_ || (OnUpdate(0.0f), mSafeByteBuffer.TryEnqueue(buffer, length) !=
                                                  Util::ThreadSafeByteBuffer_SPSC::EnqueueResult::Accepted)) {
                Engine::EngineLogger::LogErrorFormat("Battle ring full, frame {0} dropped", static_cast<int>(type));
                return;
            }
            // The second try has already queued the frame; another turn of the loop would queue it
            // twice.
            break;
        }
        // When the wait is refused, the frame is dropped on both paths, since decoding comes after
        // this loop.
        if (!WaitForRoom(session)) return;
    }
    const int id = type;
    if (!Decoded(id) || !m_context || !m_context->receiverFactory) return;
    try {
        // One view is made and reused for later frames, which is why its id is set again below.
        if (!mStruct) mStruct = std::make_unique<BaseStructRecv>(id);
        mStruct->iMsgID = id;
        std::unique_ptr<IReceiver> receiver = m_context->receiverFactory->CreateReceiver(id);
        mStruct->PointAtFrame(buffer, length);
        ProcessNetMsg(*mStruct, std::move(receiver));
        mStruct->Clear();
    } catch (const std::exception& e) {
        Engine::EngineLogger::LogErrorFormat("Read Error:___{0}", e.what());
        // Cleared after a failure too, so the next frame does not start with this one's data.
        if (mStruct) mStruct->Clear();
    }
}

void BattleSocketEventHandler::OnConnected() {
    // This may run on the transport's thread, while timers are set only on the main thread. The
    // request is therefore stored, and the next OnUpdate picks it up if this is not that thread.
    loginPending_.store(true, std::memory_order_release);
    if (OnConsumerThread()) ArmLoginTimer();
}

void BattleSocketEventHandler::ArmLoginTimer() {
    // Taking and clearing the request in one step means each request arms the timer once, though
    // every update comes through here.
    if (!loginPending_.exchange(false, std::memory_order_acq_rel)) return;
    if (auto* timers = Timers()) {
        timers->SetTimer(LoginDelay, Act<>(this, &BattleSocketEventHandler::SendLogin));
        timerSet_ = true;
    }
}

void BattleSocketEventHandler::SendLogin() {
    timerSet_ = false;
    if (!m_context) return;
    const Engine::World* world = m_context->world;
    // A direct battle applies for its instance first, and the token request follows from
    // MsgSimClientApplyInsRetRecv. The return below keeps the ordinary request from going out as
    // well.
    if (world && world->Context.worldType == Engine::WorldType::Battle_Direct) {
        GameMsg::MsgSimClientApplyIns apply;
        apply.InsType = static_cast<std::uint32_t>(world->Context.directBattleSettings.insType);
        for (int hero : world->Context.directBattleSettings.heroes)
            apply.HeroType.push_back(static_cast<std::uint32_t>(hero));
        m_context->SendMessage(GameMsg::BattleMsg::_MSG_SIM_CLIENT_APPLY_INS, apply);
        return;
    }
    GameMsg::MsgUserToken token;
    token.Action = GameMsg::MsgUserToken::ACTION_REQUEST;
    // The fields do not match by name: PsUser takes the info's token, and Token takes its
    // wicketId.
    token.PsUser = m_context->info ? m_context->info->token : std::string();
    token.Token = m_context->info ? m_context->info->wicketId : std::string();
    m_context->SendMessage(GameMsg::BattleMsg::_MSG_USER_TOKEN, token);
}

void BattleSocketEventHandler::OnConnectFail(SocketErrorType type) {
    Engine::EngineLogger::LogWarningFormat("Battle OnConnectFail type:{0}", type);
    // Frames left from the failed link must not reach the native logic mixed with those of the
    // next one.
    Clear();
    if (m_context && m_context->CanReconnect()) m_context->Reconnect();
}

void BattleSocketEventHandler::OnSocketException() { Engine::EngineLogger::Log("Battle OnSocketException"); }

void BattleSocketEventHandler::OnDisconnect(SocketErrorType type) {
    Engine::EngineLogger::LogFormat("Battle OnDisconnect type:{0}", type);
    Clear();
    // A close by the remote side is final here; other kinds of loss lead to a reconnect.
    if (type != SocketErrorType::RemoteClose && m_context) m_context->Reconnect();
}

void BattleSocketEventHandler::OnUpdate(float deltaSeconds) {
    ArmLoginTimer();
    // Raised over the base update as well as the drain. A message applied there can make the
    // simulated server deliver a frame on this thread, and a nested drain would overwrite
    // msgBuffer and break the frame order.
    draining_ = true;
    SocketEventHandler::OnUpdate(deltaSeconds);
    DrainFrames();
    draining_ = false;
}

void BattleSocketEventHandler::DrainFrames() {
    for (;;) {
        int length = 0;
        {
            // Held only for the dequeue. The native logic is called after it is released, so a
            // call that ends in Clear does not block on its own lock.
            std::lock_guard lock(consumeMutex_);
            if (!mSafeByteBuffer.TryDequeue(msgBuffer.data(), static_cast<int>(msgBuffer.size()), length)) return;
        }
        if (length <= 0) return;
        BattleLogicLink::RcvMsg(msgBuffer.data(), static_cast<std::uint16_t>(length));
    }
}

void BattleSocketEventHandler::ProcessMsg(std::unique_ptr<IReceiver> receiver) {
    // An exception from one message is logged here, so the update goes on and the receiver is
    // still recycled.
    try {
        receiver->Process();
    } catch (const std::exception& e) {
        Engine::EngineLogger::LogErrorFormat("Battle ProcessMsg {0}", e.what());
    }
    if (m_context && m_context->receiverFactory) {
        // Read before the move, because the order in which arguments are evaluated is not fixed
        // and the pointer could already be empty.
        const int id = receiver->MsgID();
        m_context->receiverFactory->RecycleReceiver(id, std::move(receiver));
    }
}

}  // namespace NetDriver
