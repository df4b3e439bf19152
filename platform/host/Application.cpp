/*
 * Keeps the process-wide data folders and the quit request; the getter of the writable folder
 * fills in a default on first use, while the quit flag is a lock-free atomic that a signal handler
 * may set.
 */
#include "host/Application.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Host {
namespace {

std::string DefaultPersistentPath() {
    std::string base;
    // A variable that is set but empty counts as unset, or the path would start at the root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = std::filesystem::temp_directory_path().string();
    }
    return base + "/quor";
}

std::string g_persistent;
std::string g_streaming;
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

const std::string& Application::persistentDataPath() {
    if (g_persistent.empty()) SetPersistentDataPath(DefaultPersistentPath());
    return g_persistent;
}

void Application::SetPersistentDataPath(std::string path) {
    std::error_code ec;
    // A failure is dropped: the path is kept even when the folder could not be made.
    std::filesystem::create_directories(path, ec);
    g_persistent = std::move(path);
}

const std::string& Application::streamingAssetsPath() { return g_streaming; }

void Application::SetStreamingAssetsPath(std::string path) { g_streaming = std::move(path); }

void Application::Quit() { g_quit.store(true); }

bool Application::IsQuitRequested() { return g_quit.load(); }

void Application::ClearQuitRequest() { g_quit.store(false); }

}  // namespace Host
