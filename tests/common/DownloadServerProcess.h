#pragma once
// The Node download server of tests/peers on a free loopback port, serving `root`; faults set by
// its control address. Stopped (and its process reaped) when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace Testing {

class DownloadServerProcess {
public:
    explicit DownloadServerProcess(const std::filesystem::path& root) {
        ::signal(SIGPIPE, SIG_IGN);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script =
            (std::filesystem::path(QUOR_SOURCE_DIR) / "tests" / "peers" / "download_server.js").string();
        const std::string rootText = root.string();
        char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), const_cast<char*>("--root"),
                        const_cast<char*>(rootText.c_str()), nullptr};
        const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            pid_ = 0;
            ::close(out[0]);
            return;
        }
        // "listening PORT", or nothing when the server did not come up.
        FILE* in = ::fdopen(out[0], "r");
        char line[64] = {};
        if (in && std::fgets(line, sizeof line, in)) std::sscanf(line, "listening %d", &port_);
        if (in) std::fclose(in);
    }
    ~DownloadServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    DownloadServerProcess(const DownloadServerProcess&) = delete;
    DownloadServerProcess& operator=(const DownloadServerProcess&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace Testing
