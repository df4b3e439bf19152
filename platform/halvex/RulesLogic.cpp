// The rules mode behind the entry points: the battle of rules/ fed by the entry points, answering
// through the battle's host, and sending through the transport's sender.
#include "halvex/BattleLogic.h"
#include "halvex/BattleSender.h"
#include "halvex/rules/Battle.h"

#include <atomic>

namespace Halvex {

namespace {

std::atomic<HalvexRules::FrameSender*> g_sender{nullptr};

// Forwards to whichever sender the transport has set at the time of the send.
class TransportSender final : public HalvexRules::FrameSender {
public:
    void SendFrame(const std::uint8_t* frame, std::size_t len) override {
        HalvexRules::FrameSender* sender = g_sender.load();
        if (!sender) {
            Log("frame not sent: the battle transport is not connected");
            return;
        }
        sender->SendFrame(frame, len);
    }
};

class RulesLogic final : public BattleLogic {
public:
    int Init(int battleType, BattleHost& host) override {
        host_ = &host;
        battle_ = HalvexRules::Battle::Create(
            battleType,
            [this](const char* name) -> const char* {
                auto answer = host_->RequestConfig(name);
                if (!answer) return nullptr;
                lastAnswer_ = std::move(*answer);
                return lastAnswer_.c_str();
            },
            [this](const char* line, std::uint32_t len) { host_->Emit(std::string_view(line, len)); },
            [](const std::string& text) { Log(text); });
        lastAnswer_.clear();
        lastAnswer_.shrink_to_fit();
        if (!battle_) return -1;
        battle_->SetSender(&sender_);
        return 0;
    }
    void OnFrame(int actorId, const std::uint8_t* frame, std::size_t length) override {
        battle_->OnRcvMsg(actorId, frame, length);
    }
    void OnOperation(std::string_view line) override { battle_->SendCmd(line.data(), line.size()); }
    void Start(bool reconnect) override { battle_->BattleStart(reconnect); }
    void OnDisconnect() override { battle_->OnDisconnect(); }

private:
    BattleHost* host_ = nullptr;
    std::string lastAnswer_;
    TransportSender sender_;
    std::unique_ptr<HalvexRules::Battle> battle_;
};

std::unique_ptr<BattleLogic> MakeRules() { return std::make_unique<RulesLogic>(); }

// Rules mode is the library's default when no script is given.
const bool g_registered = (RegisterRules(&MakeRules), true);

}  // namespace

void SetBattleSender(HalvexRules::FrameSender* sender) { g_sender.store(sender); }
HalvexRules::FrameSender* BattleSender() { return g_sender.load(); }

}  // namespace Halvex
