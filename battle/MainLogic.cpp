#include "battle/MainLogic.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/data/JsonAdapter.h"
#include "engine/EngineLogger.h"
#include "engine/NativeLibrary.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Command lines back to back in one text, each line's end in `ends`: queuing a line allocates nothing once
// both have room.
struct LineQueue {
    std::string text;
    std::vector<std::uint32_t> ends;

    bool Empty() const { return ends.empty(); }
    void Clear() {
        text.clear();
        ends.clear();
    }
    void Reserve(std::size_t lines) {
        text.reserve(lines * 16);
        ends.reserve(lines);
    }
    void Swap(LineQueue& other) {
        text.swap(other.text);
        ends.swap(other.ends);
    }
};

constexpr std::size_t kQueueLines = 1024;

std::mutex g_queueMutex;
LineQueue g_pending;        // guarded by g_queueMutex: lines from the library, oldest first
bool g_accepting = false;   // guarded by g_queueMutex: lines are taken between Init and Dispose
LineQueue g_draining;       // main thread: the lines of the running drain
bool g_inDrain = false;     // main thread
unsigned g_generation = 0;  // main thread: bumped by every Init and Dispose

std::unique_ptr<Quor::LogicCmdHandler> g_cmdHandler;
std::string g_sBuilder;
MainLogicEntries g_entries;
bool g_open = false;
std::optional<MainLogicEntries> g_fakeEntries;
MainLogic::ISimulateServer* g_simulateServer = nullptr;

std::mutex g_jsonMutex;
std::string g_jsonAnswer;  // guarded by g_jsonMutex: the last JSON answer, valid until the next request

template <class Fn>
bool Bind(Fn& slot, const char* name, bool fake) {
    if (!fake) slot = reinterpret_cast<Fn>(Engine::NativeLibrary::Halvex().Resolve(name));
    if (slot) return true;
    Engine::EngineLogger::LogErrorFormat("MainLogic.Init failed: no entry point {0} in the battle library", name);
    return false;
}

bool BindEntries() {
    const bool fake = g_fakeEntries.has_value();
    g_entries = fake ? *g_fakeEntries : MainLogicEntries{};
    bool ok = Bind(g_entries.ApiVersion, "Halvex_ApiVersion", fake);
    ok = Bind(g_entries.Create, "MainLogic_Create", fake) && ok;
    ok = Bind(g_entries.InitModule, "MainLogic_InitModule", fake) && ok;
    ok = Bind(g_entries.BattleInit, "MainLogic_BattleInit", fake) && ok;
    ok = Bind(g_entries.OnRcvMsg, "MainLogic_OnRcvMsg", fake) && ok;
    ok = Bind(g_entries.SendCmd, "MainLogic_SendCmd", fake) && ok;
    ok = Bind(g_entries.BattleStart, "MainLogic_BattleStart", fake) && ok;
    ok = Bind(g_entries.OnDisconnect, "MainLogic_OnDisconnect", fake) && ok;
    ok = Bind(g_entries.Release, "MainLogic_Release", fake) && ok;
    return ok;
}

void BuildCmdLine(EN_BATTLE_UI_TO_DLL action, std::span<const CmdArg> args) {
    char number[24];
    g_sBuilder.clear();
    auto result = std::to_chars(number, number + sizeof number, static_cast<int>(action));
    g_sBuilder.append(number, result.ptr);
    for (const CmdArg& arg : args) {
        g_sBuilder += ',';
        if (arg.IsNull()) continue;
        result = std::to_chars(number, number + sizeof number, arg.Value());
        g_sBuilder.append(number, result.ptr);
    }
}

void SendLine(EN_BATTLE_UI_TO_DLL action, const std::uint32_t* id, std::span<const CmdArg> args) {
    BuildCmdLine(action, args);
    if (g_simulateServer) {
        g_simulateServer->OnSendCmd(action, id, args);
        return;
    }
    if (!g_open) return;
    // The builder's text is NUL-terminated and read by the library during the call only.
    g_entries.SendCmd(g_sBuilder.c_str(), static_cast<std::uint32_t>(g_sBuilder.size()));
}

}  // namespace

bool MainLogic::Init(int insType) {
    if (g_open) Dispose();
    ++g_generation;
    g_sBuilder.clear();
    g_sBuilder.reserve(64);
    g_cmdHandler = std::make_unique<Quor::LogicCmdHandler>();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_pending.Clear();
        g_pending.Reserve(kQueueLines);
        g_accepting = false;
    }
    if (!g_inDrain) {  // else the running drain stops at the new battle and empties it itself
        g_draining.Clear();
        g_draining.Reserve(kQueueLines);
    }

    if (!BindEntries()) return false;
    const int version = g_entries.ApiVersion();
    if (version != HALVEX_API_VERSION) {
        Engine::EngineLogger::LogErrorFormat("MainLogic.Init failed: battle library version {0}, expected {1}", version,
                                             HALVEX_API_VERSION);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_accepting = true;
    }
    g_entries.Create();
    g_entries.InitModule(&MainLogic::OnConfigJson);
    const int result = g_entries.BattleInit(insType, &MainLogic::OnRecvMainLogic);
    if (result != 0) {
        Engine::EngineLogger::LogErrorFormat("MainLogic.Init failed: MainLogic_BattleInit refused battle type {0}: {1}",
                                             insType, result);
        g_entries.Release();
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_accepting = false;
        g_pending.Clear();
        return false;
    }
    g_open = true;
    return true;
}

void MainLogic::Dispose() {
    ++g_generation;
    if (g_open) {
        g_open = false;
        g_entries.Release();  // no callback comes after it
    }
    g_sBuilder.clear();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_accepting = false;
        g_pending.Clear();
    }
    if (!g_inDrain) g_draining.Clear();
    std::lock_guard<std::mutex> lock(g_jsonMutex);
    g_jsonAnswer.clear();
    g_jsonAnswer.shrink_to_fit();
}

void MainLogic::OnRcvMsg(const std::uint8_t* buffer, std::uint32_t length) {
    if (!g_open || !buffer) return;
    if (length > UINT16_MAX) {
        Engine::EngineLogger::LogErrorFormat("MainLogic.OnRcvMsg dropped a frame of {0} bytes", length);
        return;
    }
    g_entries.OnRcvMsg(BattleDataMgr::Instance()->SelfIdUser(), buffer, static_cast<std::uint16_t>(length));
}

void MainLogic::BattleStart(bool bReconnect) {
    Engine::EngineLogger::Log("MainLogic_BattleStart");
    if (g_open) g_entries.BattleStart(bReconnect ? 1 : 0);
}

void MainLogic::OnDisconnect() {
    if (g_open) g_entries.OnDisconnect();
}

void MainLogic::OnFrame() {
    if (g_inDrain) return;  // a processor's own call: the running drain goes on with its lines
    g_inDrain = true;
    const unsigned generation = g_generation;
    // The queue is swapped out under the lock and processed outside it, until nothing more came: lines a
    // processor causes come in this drain, and a library thread never waits on a processor.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_queueMutex);
            g_draining.Swap(g_pending);
        }
        if (g_draining.Empty()) break;
        std::uint32_t start = 0;
        for (const std::uint32_t end : g_draining.ends) {
            if (g_generation != generation) break;  // disposed by a processor: the rest is dropped
            const std::string_view line(g_draining.text.data() + start, end - start);
            start = end;
            if (!line.empty() && g_cmdHandler) g_cmdHandler->ProcessCmd(line);
        }
        g_draining.Clear();
        if (g_generation != generation) break;
    }
    g_inDrain = false;
}

void MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::span<const CmdArg> args) {
    SendLine(action, nullptr, args);
}

void MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::uint32_t id, std::span<const CmdArg> args) {
    SendLine(action, &id, args);
}

const char* MainLogic::OnConfigJson(const char* key, std::uint32_t length) {
    if (!key) return nullptr;
    auto answer = Quor::JsonAdapter::GetJsonContent(std::string_view(key, length));
    if (!answer) return nullptr;
    std::lock_guard<std::mutex> lock(g_jsonMutex);
    g_jsonAnswer = std::move(*answer);
    return g_jsonAnswer.c_str();
}

void MainLogic::OnRecvMainLogic(const char* buffer, std::uint32_t length) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (!g_accepting) return;
    g_pending.text.append(buffer, length);
    g_pending.ends.push_back(static_cast<std::uint32_t>(g_pending.text.size()));
}

void MainLogic::SetEntries(std::optional<MainLogicEntries> entries) { g_fakeEntries = entries; }

void MainLogic::SetSimulateServer(ISimulateServer* server) { g_simulateServer = server; }

Quor::LogicCmdHandler* MainLogic::CmdHandler() { return g_cmdHandler.get(); }

bool MainLogic::IsOpen() { return g_open; }

std::string_view MainLogic::LastCmdLine() { return g_sBuilder; }
