/*
 * Drives the program from the host's callbacks: Awake runs the launch sequence, handing it
 * StartWorld as the callback, while Update and an end-of-frame routine tick the game instance. A
 * restart cleans up, runs the same sequence again a frame later and ends in OnRestartUpEnd, which
 * starts the world and then runs the queued actions. StartWorld either enters a direct battle or
 * loads the lobby world, with the server taken from a one-time resume entry or else from the Lua
 * server list.
 */
#include "engine/EngineLauncher.h"

#include "app/LaunchSequence.h"
#include "app/LoginScene.h"
#include "app/LuaManager.h"
#include "app/PMManager.h"
#include "app/UIClient.h"
#include "app/UIGameClient.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/WorldContext.h"
#include "host/Application.h"
#include "host/GameObject.h"
#include "host/PlayerPrefs.h"
#include "host/Time.h"

#include <charconv>
#include <utility>

namespace Engine {

EngineLauncher::~EngineLauncher() {
    // A newer launcher may have taken the pointer over in its Awake; destroying the old one must
    // not clear it.
    if (Instance == this) Instance = nullptr;
}

void EngineLauncher::Awake() {
    Instance = this;
    Host::GameObject::DontDestroyOnLoad(gameObject());
    EngineLogger::Log("EngineLauncher: start up");
    LaunchSequence::Instance()->StartUp(this, reporter, false, Act<>(this, &EngineLauncher::StartWorld));
}

void EngineLauncher::Start() { StartRoutine(CallPluginAtEndOfFrames()); }

Host::Routine EngineLauncher::CallPluginAtEndOfFrames() {
    for (;;) {
        co_await Host::EndOfFrame{};
        GameInstance::Instance()->PostFrameTick();
    }
}

void EngineLauncher::Update() {
    GameInstance::Instance()->Tick();
    // The Lua looper: the scripts' per-frame functions.
    if (UI::LuaManager::HasInstance()) UI::LuaManager::Instance()->Update(Host::Time::deltaTime());
}

void EngineLauncher::OnApplicationPause(bool paused) {
    EngineLogger::LogFormat("EngineLauncher: pause {0}", paused);
    if (UI::UIClient::Instance) UI::UIClient::Instance->OnApplicationPause(paused);
}

void EngineLauncher::OnApplicationQuit() {
    EngineLogger::Log("EngineLauncher: quit");
    GameInstance::Instance()->Dispose();
    LaunchSequence::Instance()->Dispose();
}

void EngineLauncher::ApplicationQuit() { Host::Application::Quit(); }

void EngineLauncher::ReStartUp(Act<> action) {
    // Queued before the check below, so an action given during a running restart still runs when
    // that restart ends.
    if (action) m_restartAction.Combine(action);
    // A second request while one runs would start the login world twice.
    if (restarting_) return;
    restarting_ = true;
    EngineLogger::Log("EngineLauncher: restart");
    StartRoutine(RestartRoutine());
}

void EngineLauncher::ReStartUpAt(ServerEntry server, Act<> action) {
    // Stored before the restart begins. During a running restart it replaces the earlier choice,
    // as StartWorld reads it only at the end.
    resumeServer_ = std::move(server);
    ReStartUp(action);
}

Host::Routine EngineLauncher::RestartRoutine() {
    LaunchSequence::Instance()->CleanUp();
    LaunchSequence::Instance()->InitUIBackstage();
    co_await Host::NextFrame{};
    LaunchSequence::Instance()->StartUp(this, reporter, true, Act<>(this, &EngineLauncher::OnRestartUpEnd));
}

void EngineLauncher::OnRestartUpEnd() {
    // Cleared first so that StartWorld or an action can ask for a new restart.
    restarting_ = false;
    StartWorld();
    if (m_restartAction) {
        // The list is copied and emptied before the call, so an action that queues another one
        // adds it to the next restart's list.
        auto actions = m_restartAction;
        m_restartAction.Clear();
        actions();
    }
}

std::vector<std::optional<EngineLauncher::ServerEntry>> EngineLauncher::ReadServerValues() {
    std::vector<std::optional<ServerEntry>> servers;
    if (!UI::LuaManager::HasInstance()) return servers;
    const LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua();
    if (!lua) return servers;
    const auto table = lua->GetTable("LoginController.serverValues");
    if (!table) return servers;
    const std::int64_t count = table->Length();
    for (std::int64_t i = 1; i <= count; ++i) {
        const LuaBind::LuaValue item = table->Get(i);
        if (item.type() != LuaBind::LuaValue::Type::Table) {
            // An empty place keeps the positions: Lua entry 3 stays at index 2, which is what the
            // saved serverIndex counts by.
            servers.emplace_back();
            continue;
        }
        const std::string host = item.AsTable().Get("host").ToText();
        const std::string portText = item.AsTable().Get("port").ToText();
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The whole text must be a number from 1 to 65535: "80x", "8080.0" and "70000" are
        // refused.
        const bool portOk = !portText.empty() && ec == std::errc() && end == portText.data() + portText.size() &&
                            port >= 1 && port <= 65535;
        if (host.empty() || !portOk)
            servers.emplace_back();
        else
            servers.push_back(ServerEntry{host, port});
    }
    return servers;
}

std::optional<EngineLauncher::ServerEntry> EngineLauncher::SelectServer(
    const std::vector<std::optional<ServerEntry>>& servers, int index) {
    // With only indexes 1 and 2 usable, index 2 gives its own entry, while 0 or 9 falls back to
    // index 1, the first usable one.
    if (index >= 0 && static_cast<std::size_t>(index) < servers.size() && servers[static_cast<std::size_t>(index)])
        return servers[static_cast<std::size_t>(index)];
    for (const auto& entry : servers)
        if (entry) return entry;
    return std::nullopt;
}

void EngineLauncher::StartWorld() {
    if (startInDirectBattle) {
        EngineLogger::Log("StartWorld: direct battle");
        UI::UIGameClient::StartDirectBattle();
        return;
    }
    // Taking the entry out makes it count for one start; a later restart without a server goes
    // back to the saved index.
    std::optional<ServerEntry> server = std::exchange(resumeServer_, std::nullopt);
    if (!server) server = SelectServer(ReadServerValues(), Host::PlayerPrefs::GetInt("serverIndex", 0));
    if (!server) {
        EngineLogger::LogError("StartWorld: no usable server in LoginController.serverValues");
        return;
    }
    WorldContext context = WorldContext::DefaultContext().Clone();
    context.worldType = WorldType::Lobby;
    context.netMode = NetMode::NM_SERVER;
    context.fURL = FURL{server->host, server->port, "LoginScene", 0};
    EngineLogger::LogFormat("StartWorld: {0}:{1}", server->host, server->port);
    GameInstance::Instance()->LoadMap(std::move(context));
    PMManager::Instance()->Init();
}

}  // namespace Engine
