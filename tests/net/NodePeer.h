#pragma once
// Runs the Node.js codec peer of tests/peers once: JSON in on stdin, JSON out on stdout, within a
// time limit (the child is killed past it). Shared by the interop test and the codec benchmark.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace Testing {

class NodePeer {
public:
    static std::filesystem::path PeersDir() { return std::filesystem::path(QUOR_SOURCE_DIR) / "tests" / "peers"; }
    static std::filesystem::path Script() { return PeersDir() / "lobby_codec_peer.js"; }
    // The npm packages are installed (scripts/setup runs npm ci when they are missing).
    static bool Installed() {
        return std::filesystem::exists(PeersDir() / "node_modules" / "pomelo-protocol") &&
               std::filesystem::exists(PeersDir() / "node_modules" / "pomelo-protobuf");
    }

    // The peer's stdout, or none (with `error` set) when it could not run, failed or timed out.
    static std::optional<std::string> Run(const std::string& input, std::string& error, int timeoutSeconds = 60) {
        const auto dir = std::filesystem::temp_directory_path();
        const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter()++);
        const auto in = dir / ("quor-peer-in-" + tag + ".json");
        const auto out = dir / ("quor-peer-out-" + tag + ".json");
        {
            std::ofstream f(in, std::ios::binary);
            f << input;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string script = Script().string();
        char* argv[] = {const_cast<char*>("node"), const_cast<char*>(script.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            error = "cannot start node";
            std::filesystem::remove(in);
            return std::nullopt;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                error = "node peer timed out";
                std::filesystem::remove(in);
                std::filesystem::remove(out);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::stringstream text;
        text << std::ifstream(out, std::ios::binary).rdbuf();
        std::filesystem::remove(in);
        std::filesystem::remove(out);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = "node peer failed with status " + std::to_string(status);
            return std::nullopt;
        }
        return text.str();
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

}  // namespace Testing
