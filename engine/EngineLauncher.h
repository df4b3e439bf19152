#pragma once
// The one behaviour of the first scene: runs the start-up sequence, ticks the game instance every
// frame and at the end of every frame, starts the login world when start-up is done, and restarts
// the whole start-up on demand.
#include "host/Behaviour.h"
#include "util/Delegate.h"

#include <optional>
#include <string>
#include <vector>

namespace Engine {

class EngineLauncher : public Host::Behaviour {
public:
    // The launcher; set when the engine creates it, cleared when it goes.
    static inline EngineLauncher* Instance = nullptr;

    struct ServerEntry {
        std::string host;
        int port = 0;
    };

    explicit EngineLauncher(bool reporter_ = false) : reporter(reporter_) {}
    ~EngineLauncher() override;

    // Restarts the start-up; `action` (may be null) runs once after the restart has completed.
    // Asked again while a restart runs, it only adds its action.
    void ReStartUp(Act<> action);
    // The same restart, whose login world goes back to `server` instead of the one the new Lua
    // state's list and "serverIndex" name: a client kicked from its lobby returns to that lobby.
    void ReStartUpAt(ServerEntry server, Act<> action);
    // Starts the login world with the server the preference "serverIndex" selects, or the direct
    // battle when the program was started into one.
    void StartWorld();
    // Set by the program's --direct-battle before the launcher starts.
    static inline bool startInDirectBattle = false;
    static void ApplicationQuit();
    bool Restarting() const { return restarting_; }

    // The Lua table "LoginController.serverValues": one entry per array item, none for an item
    // that is not a table with a "host" and a decimal "port" from 1 to 65535.
    static std::vector<std::optional<ServerEntry>> ReadServerValues();
    // The server to use for `index`: the entry at `index` when it is well formed, else the first
    // well-formed entry; none when there is none.
    static std::optional<ServerEntry> SelectServer(const std::vector<std::optional<ServerEntry>>& servers, int index);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    bool reporter = false;
    Util::MulticastDelegate<void()> m_restartAction;

private:
    Host::Routine CallPluginAtEndOfFrames();
    Host::Routine RestartRoutine();
    void OnRestartUpEnd();

    bool restarting_ = false;
    std::optional<ServerEntry> resumeServer_;  // for the next StartWorld only
};

}  // namespace Engine
