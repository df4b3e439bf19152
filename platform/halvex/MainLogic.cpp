// The MainLogic_* entry points: one battle at a time, its logic (script or rules) behind BattleLogic, and
// the delivery of its command lines on the calling thread (after the logic has returned) or, with
// HALVEX_CALLBACK_THREAD=1, from a worker thread of the battle's own. No lock of the library is held while
// a callback runs; an entry point called from inside a command-line callback is served normally.
#define HALVEX_BUILD
#include "halvex/BattleLogic.h"
#include "halvex/Halvex.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Halvex {

void Log(std::string_view line) {
    std::string text = "Halvex: ";
    text.append(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
}

namespace {

LogicFactory g_rules = nullptr;

// Lines waiting for delivery, and the worker that delivers them when the battle has one. Shared with the
// worker thread, which keeps it alive until it ends.
struct Outbox {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> lines;
    RecvMainLogicCallBack callback = nullptr;
    bool closed = false;  // released: nothing more is delivered
};

void WorkerLoop(std::shared_ptr<Outbox> box) {
    std::string line;
    for (;;) {
        RecvMainLogicCallBack cb = nullptr;
        {
            std::unique_lock<std::mutex> lock(box->mutex);
            box->wake.wait(lock, [&] { return box->closed || !box->lines.empty(); });
            if (box->closed) return;
            line = std::move(box->lines.front());
            box->lines.pop_front();
            cb = box->callback;
        }
        if (cb) cb(line.c_str(), static_cast<uint32_t>(line.size()));
    }
}

class Battle final : public BattleHost {
public:
    Battle() : box_(std::make_shared<Outbox>()) {
        const char* threaded = std::getenv("HALVEX_CALLBACK_THREAD");
        if (threaded && std::strcmp(threaded, "1") == 0) worker_ = std::thread(WorkerLoop, box_);
    }

    ~Battle() override {
        {
            std::lock_guard<std::mutex> lock(box_->mutex);
            box_->closed = true;
            box_->lines.clear();
        }
        box_->wake.notify_all();
        if (worker_.joinable()) {
            // Released from inside a callback on the worker itself: it returns once that callback ends.
            if (worker_.get_id() == std::this_thread::get_id())
                worker_.detach();
            else
                worker_.join();
        }
    }

    void Emit(std::string_view line) override {
        {
            std::lock_guard<std::mutex> lock(box_->mutex);
            if (box_->closed) return;
            box_->lines.emplace_back(line);
        }
        if (worker_.joinable()) box_->wake.notify_one();
    }

    std::optional<std::string> RequestConfig(std::string_view name) override {
        if (!configCallback_) return std::nullopt;
        const std::string key(name);
        const char* answer = configCallback_(key.c_str(), static_cast<uint32_t>(key.size()));
        if (!answer) return std::nullopt;
        return std::string(answer);
    }

    // Delivers the queued lines on this thread (no worker), oldest first, each after the lock is let go.
    // A nested call (an entry point called from inside the callback) leaves the lines to the outer loop,
    // so their order holds.
    static void DeliverPending(Battle* battle);

    ConfigJsonCallBack configCallback_ = nullptr;
    std::unique_ptr<BattleLogic> logic_;
    bool refusedLogged_ = false;
    bool inLogic_ = false;
    bool delivering_ = false;
    unsigned generation_ = 0;
    std::shared_ptr<Outbox> box_;
    std::thread worker_;
};

std::unique_ptr<Battle> g_battle;
unsigned g_generation = 0;  // bumped by every create and release
std::string g_testScript;
bool g_hasTestScript = false;

void Battle::DeliverPending(Battle* battle) {
    if (!battle || battle->worker_.joinable() || battle->delivering_) return;
    battle->delivering_ = true;
    const unsigned generation = battle->generation_;
    std::string line;
    // Each line is taken anew: the callback may release the battle (then nothing more comes) or open a
    // new one, whose own entry points deliver its lines.
    while (g_generation == generation) {
        RecvMainLogicCallBack cb = nullptr;
        {
            std::lock_guard<std::mutex> lock(battle->box_->mutex);
            if (battle->box_->closed || battle->box_->lines.empty()) break;
            line = std::move(battle->box_->lines.front());
            battle->box_->lines.pop_front();
            cb = battle->box_->callback;
        }
        if (cb) cb(line.c_str(), static_cast<uint32_t>(line.size()));
    }
    if (g_generation == generation) battle->delivering_ = false;
}

// Runs one call of the logic, refusing a call made from inside another (a configuration callback that
// calls back into the library), then delivers what it emitted.
template <class Fn>
void WithLogic(const char* entry, Fn&& fn) {
    Battle* battle = g_battle.get();
    if (!battle || !battle->logic_) return;
    if (battle->inLogic_) {
        Log(std::string(entry) + " refused: called while the battle logic runs");
        return;
    }
    battle->inLogic_ = true;
    fn(*battle->logic_);
    battle->inLogic_ = false;
    Battle::DeliverPending(battle);
}

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

void RegisterRules(LogicFactory factory) { g_rules = factory; }
LogicFactory RegisteredRules() { return g_rules; }

}  // namespace Halvex

using Halvex::g_battle;

extern "C" {

void MainLogic_Create(void) {
    if (g_battle && g_battle->inLogic_) {
        Halvex::Log("MainLogic_Create refused: called while the battle logic runs");
        return;
    }
    g_battle.reset();  // a second create releases the first battle
    g_battle = std::make_unique<Halvex::Battle>();
    g_battle->generation_ = ++Halvex::g_generation;
}

void MainLogic_InitModule(ConfigJsonCallBack cbGetJson) {
    if (!g_battle) {
        Halvex::Log("MainLogic_InitModule without MainLogic_Create");
        return;
    }
    g_battle->configCallback_ = cbGetJson;
}

int32_t MainLogic_BattleInit(int32_t battleType, RecvMainLogicCallBack cbMainLogic) {
    Halvex::Battle* battle = g_battle.get();
    if (!battle) {
        Halvex::Log("MainLogic_BattleInit refused: no battle (MainLogic_Create first)");
        return -1;
    }
    if (battle->inLogic_ || battle->logic_) {
        Halvex::Log("MainLogic_BattleInit refused: the battle is already initialised");
        return -1;
    }
    std::unique_ptr<Halvex::BattleLogic> logic;
    std::string script;
    const char* scriptFile = std::getenv("HALVEX_SCRIPT");
    if (Halvex::g_hasTestScript) {
        logic = Halvex::MakeScriptLogic(Halvex::g_testScript);
    } else if (scriptFile && *scriptFile) {
        if (!Halvex::ReadFile(scriptFile, script)) {
            Halvex::Log(std::string("MainLogic_BattleInit refused: cannot read HALVEX_SCRIPT file ") + scriptFile);
            return -1;
        }
        logic = Halvex::MakeScriptLogic(std::move(script));
    } else if (Halvex::g_rules) {
        logic = Halvex::g_rules();
    }
    if (!logic) {
        Halvex::Log("MainLogic_BattleInit refused: no battle rules in this library and no script");
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(battle->box_->mutex);
        battle->box_->callback = cbMainLogic;
    }
    battle->inLogic_ = true;
    const int result = logic->Init(battleType, *battle);
    battle->inLogic_ = false;
    if (result != 0) {
        std::lock_guard<std::mutex> lock(battle->box_->mutex);
        battle->box_->lines.clear();
        return result;
    }
    battle->logic_ = std::move(logic);
    Halvex::Battle::DeliverPending(battle);
    return 0;
}

void MainLogic_OnRcvMsg(int32_t actorId, const uint8_t* frame, uint16_t len) {
    if (g_battle && !g_battle->logic_ && !g_battle->refusedLogged_) {
        g_battle->refusedLogged_ = true;
        Halvex::Log("MainLogic_OnRcvMsg ignored: the battle is not initialised");
    }
    if (!frame && len > 0) return;
    Halvex::WithLogic("MainLogic_OnRcvMsg",
                      [&](Halvex::BattleLogic& logic) { logic.OnFrame(actorId, frame, frame ? len : 0); });
}

void MainLogic_SendCmd(const char* line, uint32_t len) {
    if (!line) return;
    const std::string_view text(line, len);
    Halvex::WithLogic("MainLogic_SendCmd", [&](Halvex::BattleLogic& logic) { logic.OnOperation(text); });
}

void MainLogic_BattleStart(int32_t reconnect) {
    Halvex::WithLogic("MainLogic_BattleStart", [&](Halvex::BattleLogic& logic) { logic.Start(reconnect != 0); });
}

void MainLogic_OnDisconnect(void) {
    Halvex::WithLogic("MainLogic_OnDisconnect", [](Halvex::BattleLogic& logic) { logic.OnDisconnect(); });
}

void MainLogic_Release(void) {
    if (g_battle && g_battle->inLogic_) {
        Halvex::Log("MainLogic_Release refused: called while the battle logic runs");
        return;
    }
    ++Halvex::g_generation;
    g_battle.reset();
}

void Halvex_SetScript(const char* text, uint32_t len) {
    Halvex::g_hasTestScript = text != nullptr;
    Halvex::g_testScript = text ? std::string(text, len) : std::string();
}

}  // extern "C"
