#pragma once
// The battle test server of tests/peers as a child process on a free loopback port (or a given
// one), killed when the object goes.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

class BattleServerProcess {
public:
    // Starts the server with `args` (see tests/peers/BattleServer.cpp); port 0 asks for a free one.
    explicit BattleServerProcess(std::vector<std::string> args, int port = 0) { Start(std::move(args), port); }
    ~BattleServerProcess() { Kill(); }
    BattleServerProcess(const BattleServerProcess&) = delete;
    BattleServerProcess& operator=(const BattleServerProcess&) = delete;

    int Port() const { return port_; }
    bool Running() const { return pid_ > 0; }

    // SIGKILL, as a crash would end it.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits up to `seconds` for the server to exit by itself; its exit status, or -1.
    int WaitExit(double seconds) {
        for (int i = 0; pid_ > 0 && i < static_cast<int>(seconds * 100); ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    static std::string Path() {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "battle_test_server").string();
    }

private:
    void Start(std::vector<std::string> args, int port) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        args.insert(args.begin(), {Path(), "--port", std::to_string(port)});
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        FILE* out = ::fdopen(fds[0], "r");
        unsigned p = 0;
        const bool ok = out && std::fscanf(out, "PORT %u", &p) == 1;
        if (out) std::fclose(out);
        ASSERT_TRUE(ok) << "the battle test server did not start: " << Path();
        port_ = static_cast<int>(p);
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace Testing
