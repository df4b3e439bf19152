#pragma once
// A network test's world: a game mode that records what the battle messages ask of the battle
// scene (the scene itself is not built here), the Lua UI's commands recorded in order, and the
// frames handed to the native logic recorded in place of the library.
#include "app/UIGameClient.h"
#include "common/EngineFrame.h"
#include "engine/GameInstance.h"
#include "engine/world/ClassRegistry.h"
#include "engine/world/GameMode.h"
#include "net/NetSystem.h"
#include "net/battle/BattleLogicLink.h"
#include "net/battle/BattleParts.h"
#include "net/lobby/LobbyParts.h"
#include "util/TimerManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

// The calls the battle messages make on the battle scene, in order.
struct SceneCalls {
    static inline std::vector<std::string> calls;
};

class RecordingBattleMode : public Engine::GameMode, public NetDriver::IBattleSceneLink {
public:
    bool InitBattleWorld() override {
        SceneCalls::calls.push_back("InitBattleWorld");
        return true;
    }
    void StartBattle(bool reconnect) override {
        SceneCalls::calls.push_back(reconnect ? "StartBattle(reconnect)" : "StartBattle");
    }
    void ResetWhenPaused() override { SceneCalls::calls.push_back("Paused"); }
};

inline const bool kRecordingBattleMode =
    Engine::ClassRegistry::Register<RecordingBattleMode>("Test.RecordingBattleMode");

class NetFixture : public EngineFrame {
protected:
    NetFixture() {
        EXPECT_TRUE(kRecordingBattleMode);
        NetDriver::RegisterLobbyParts();
        NetDriver::RegisterBattleParts();
        SceneCalls::calls.clear();
        Lua("sent = '' UIManager = { Command = function(name, ...)"
            "  local parts = {} for i, v in ipairs({...}) do parts[i] = type(v) == 'function' and 'retry' or "
            "tostring(v) end"
            "  sent = sent .. name .. '(' .. table.concat(parts, ',') .. ')\\n' end }");
        client.StartUp();
        NetDriver::BattleLogicLink::OnRcvMsg = [this](const std::uint8_t* frame, std::uint16_t length) {
            std::lock_guard lock(framesMutex);
            frames.emplace_back(frame, frame + length);
        };
        NetDriver::BattleLogicLink::OnDisconnect = [this] { ++logicDisconnects; };
        gi = Engine::GameInstance::Instance();
    }
    ~NetFixture() override {
        NetDriver::BattleLogicLink::OnRcvMsg = nullptr;
        NetDriver::BattleLogicLink::OnDisconnect = nullptr;
    }

    // The Lua UI commands since the last call.
    std::vector<std::string> TakeSent() {
        std::vector<std::string> out;
        const std::string all = UI::LuaManager::Instance()->lua()->GetValue("sent").ToText();
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        Lua("sent = ''");
        return out;
    }

    static Engine::WorldContext Context(Engine::WorldType type, const std::string& host, int port) {
        Engine::WorldContext c = Engine::WorldContext::DefaultContext().Clone();
        c.worldType = type;
        c.netMode = Engine::NetMode::NM_SERVER;
        c.fURL.host = host;
        c.fURL.port = port;
        c.fURL.gameType = "Test.RecordingBattleMode";
        c.fURL.battleType = 1;
        NetDriver::ConnectionInfo info;
        info.token = "player-1";
        info.wicketId = "room";
        c.conInfo = info;
        return c;
    }

    Engine::World* World() const { return gi->GetWorld(); }
    NetDriver::Connection* Battle() const { return World()->NetSystem->BattleConnection(); }
    NetDriver::Connection* Lobby() const { return World()->NetSystem->LobbyConnection(); }
    // One engine frame of `dt` seconds: timers, then the world (its network first).
    void Frame(float dt) {
        gi->TimerManager()->Tick(dt);
        World()->Tick(dt);
    }
    // Real-time engine frames until `done` or `seconds` have passed; false on time-out. The Lua UI's
    // commands of those frames are appended to `sent`.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto last = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            Frame(std::chrono::duration<float>(now - last).count());
            last = now;
            for (std::string& s : TakeSent()) sent.push_back(std::move(s));
            if (done()) return true;
        }
        return false;
    }
    bool SentHas(const std::string& s) const { return std::find(sent.begin(), sent.end(), s) != sent.end(); }

    Engine::GameInstance* gi = nullptr;
    UI::UIGameClient client;
    std::mutex framesMutex;
    std::vector<std::vector<std::uint8_t>> frames;  // handed to the native logic, in order
    int logicDisconnects = 0;
    std::vector<std::string> sent;  // the Lua UI's commands RunUntil saw, in order
};

}  // namespace Testing
