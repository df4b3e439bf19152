#pragma once
// A battle client straight on the transport's entry points of its own copy of libHalvex.so (a
// copy of the file loads a second instance, with a transport of its own), recording every frame.
// Lets one test run several clients against one battle server. `Slot` tells the copies apart.
#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

template <int Slot>
class RaknetClient {
public:
    RaknetClient() {
        // The program's own library first: a copy loaded before it would answer the program's
        // load by name (both carry the same soname), and the two clients would share one transport.
        EXPECT_NE(Engine::NativeLibrary::Halvex().Resolve("Raknet_Init"), nullptr);
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        copy_ = std::filesystem::temp_directory_path() /
                ("libHalvexClient" + std::to_string(Slot) + "-" + std::to_string(::getpid()) + ".so");
        std::filesystem::copy_file(dir / "libHalvex.so", copy_, std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << ::dlerror();
        if (!handle_) return;
        init = Get<Raknet_Init_t>("Raknet_Init");
        connect = Get<Raknet_Connect_t>("Raknet_Connect");
        state = Get<Raknet_GetConnectState_t>("Raknet_GetConnectState");
        send = Get<Raknet_SendMsg_t>("Raknet_SendMsg");
        dispose = Get<Raknet_Dispose_t>("Raknet_Dispose");
        Frames().clear();
    }
    ~RaknetClient() {
        if (dispose) dispose();
        if (handle_) ::dlclose(handle_);
        std::error_code ignored;
        std::filesystem::remove(copy_, ignored);
    }
    RaknetClient(const RaknetClient&) = delete;
    RaknetClient& operator=(const RaknetClient&) = delete;

    bool Connect(int port) {
        if (!init || !connect) return false;
        init(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 0);
        return connect("127.0.0.1", static_cast<std::uint32_t>(port)) != 0;
    }
    bool Connected() const { return state && state() == RAKNET_STATUS_CONNECTED; }
    void Send(const std::vector<std::uint8_t>& frame) {
        if (send) send(frame.data(), static_cast<std::uint32_t>(frame.size()), 3);
    }
    // Every frame received so far.
    std::vector<std::vector<std::uint8_t>> Received() const {
        std::lock_guard lock(Mutex());
        return Frames();
    }
    // Waits (up to `seconds`) until `done(frames)` holds.
    template <class F>
    bool WaitFor(F done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done(Received())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done(Received());
    }

    Raknet_Init_t init = nullptr;
    Raknet_Connect_t connect = nullptr;
    Raknet_GetConnectState_t state = nullptr;
    Raknet_SendMsg_t send = nullptr;
    Raknet_Dispose_t dispose = nullptr;

private:
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(::dlsym(handle_, name));
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::vector<std::uint8_t>>& Frames() {
        static std::vector<std::vector<std::uint8_t>> f;
        return f;
    }
    static void OnRead(const std::uint8_t* data, std::uint32_t length, std::uint16_t) {
        std::lock_guard lock(Mutex());
        Frames().emplace_back(data, data + length);
    }
    static void OnConnect() {}
    static void OnFail(std::int32_t) {}
    static void OnDisconnect(std::int32_t) {}

    std::filesystem::path copy_;
    void* handle_ = nullptr;
};

}  // namespace Testing
