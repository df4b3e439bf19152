/*
 * Runs a child process over two pipes and turns its output into a queue of JSON events. The
 * constructor spawns the child, starts the reader thread and waits for the listening event that
 * carries the port. ReadLoop appends to events_ under mutex_, and WaitFor and Take remove from it,
 * so an event is handed out once. Command writes a line and then waits for its acknowledgement
 * through the same queue. Stop can be called early, as the destructor's second call finds nothing
 * left to do.
 */
#pragma once
// The Node lobby server of tests/peers on a free loopback port: commands to its stdin, its event
// lines collected by a reader thread. Stopped (and its process reaped) when the object goes.
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace Testing {

class LobbyServerProcess {
public:
    using Json = nlohmann::json;

    static std::filesystem::path PeersDir() { return std::filesystem::path(QUOR_SOURCE_DIR) / "tests" / "peers"; }
    static bool Installed() {
        return std::filesystem::exists(PeersDir() / "node_modules" / "pomelo-protocol") &&
               std::filesystem::exists(PeersDir() / "node_modules" / "pomelo-protobuf");
    }

    // Starts the server on `host`; port() is 0 when it did not come up within 20 s.
    explicit LobbyServerProcess(const std::string& host, const Json& config = Json::object()) {
        ::signal(SIGPIPE, SIG_IGN);  // a write to a server that is gone fails instead
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            // No process or descriptor has been stored yet, so Stop has nothing to release.
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept its copy of the write end, its stdin would not reach end of file when
        // the parent closes toChild_.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = (PeersDir() / "lobby_server_peer.js").string();
        const std::string configText = config.dump();
        char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), const_cast<char*>(host.c_str()),
                        const_cast<char*>(configText.c_str()), nullptr};
        const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
        // The child's pipe ends go too: if the parent held out[1] open, ReadLoop would never see
        // end of file.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) {
            // A failed spawn leaves the pid unspecified, and Stop must not kill it. The two pipe
            // ends are already stored, so Stop still closes them.
            pid_ = 0;
            return;
        }
        // Started here in the body because the mutex, condition variable and event list are
        // declared after reader_ and must exist before the thread uses them.
        reader_ = std::thread([this] { ReadLoop(); });
        if (auto e = WaitFor([](const Json& j) { return j.value("ev", "") == "listening"; }, 20.0))
            port_ = (*e)["port"].get<int>();
    }
    ~LobbyServerProcess() { Stop(); }
    LobbyServerProcess(const LobbyServerProcess&) = delete;
    LobbyServerProcess& operator=(const LobbyServerProcess&) = delete;

    int port() const { return port_; }

    // Writes one command line; waits (up to 10 s) until the server has carried it out.
    bool Command(const Json& command) {
        if (toChild_ < 0) return false;
        const std::string line = command.dump() + "\n";
        if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        const std::string cmd = command.value("cmd", "");
        // A command with cmd "x" is matched by a done event with cmd "x"; other events stay queued
        // for later callers.
        return WaitFor([&](const Json& j) { return j.value("ev", "") == "done" && j.value("cmd", "") == cmd; }, 10.0)
            .has_value();
    }

    // The first event not yet taken that matches, waiting up to `seconds`; it is taken.
    std::optional<Json> WaitFor(const std::function<bool(const Json&)>& match, double seconds) {
        // match runs with mutex_ held, so it must not call back into this object.
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (std::size_t i = 0; i < events_.size(); ++i)
                if (match(events_[i])) {
                    Json found = events_[i];
                    events_.erase(events_.begin() + static_cast<long>(i));
                    return found;
                }
            // Tested after the scan, so a wait begun once the output has ended still hands out a
            // queued match. Otherwise a wake-up, spurious or not, leads to another scan.
            if (done_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (done_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            }
        }
    }
    std::optional<Json> WaitEvent(const std::string& ev, double seconds = 10.0) {
        return WaitFor([&](const Json& j) { return j.value("ev", "") == ev; }, seconds);
    }
    // Events of a kind received so far, taken.
    std::vector<Json> Take(const std::string& ev) {
        std::lock_guard lock(mutex_);
        std::vector<Json> out, rest;
        // Both lists keep the order of arrival.
        for (Json& j : events_) (j.value("ev", "") == ev ? out : rest).push_back(std::move(j));
        events_ = std::move(rest);
        return out;
    }

    // Ends the server process (its port is closed afterwards).
    void Stop() {
        if (toChild_ >= 0) {
            ::close(toChild_);
            toChild_ = -1;
        }
        // The guard matters: kill with pid 0 would signal the test's whole process group.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
        // The child's death closes its end of the pipe, which ends the blocking read. Joining
        // before the close keeps the descriptor valid while the reader uses it.
        if (reader_.joinable()) reader_.join();
        if (fromChild_ >= 0) {
            ::close(fromChild_);
            fromChild_ = -1;
        }
    }

private:
    void ReadLoop() {
        std::string pending;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            // Zero is end of file and a negative value an error; both end the loop.
            if (n <= 0) break;
            pending.append(chunk, static_cast<std::size_t>(n));
            // A chunk may hold several lines or part of one: after two full lines and a half, two
            // are parsed and the half waits in pending for the next read.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                // With exceptions off, a line that is not JSON comes back discarded and is
                // skipped.
                Json j = Json::parse(pending.substr(0, end), nullptr, false);
                pending.erase(0, end + 1);
                if (j.is_discarded()) continue;
                std::lock_guard lock(mutex_);
                events_.push_back(std::move(j));
                cv_.notify_all();
            }
        }
        // Setting done_ under the lock keeps a waiter from missing the wake-up between its check
        // and its wait.
        std::lock_guard lock(mutex_);
        done_ = true;
        cv_.notify_all();
    }

    pid_t pid_ = 0;
    int toChild_ = -1, fromChild_ = -1;
    int port_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Json> events_;
    bool done_ = false;
};

}  // namespace Testing
