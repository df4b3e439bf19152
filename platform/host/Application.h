#pragma once
// The application's folders and clocks as the engine exposes them.
#include <string>

namespace Host {

class Application {
public:
    // The writable folder of the player's data (settings, logs, installed updates). Defaults to
    // $XDG_DATA_HOME/quor (or ~/.local/share/quor); set from the command line or by tests.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // The folder of the packaged (installed, read-only) data.
    static const std::string& streamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);

    // Asks the frame loop to end after the current frame. Safe from any thread and from a signal handler.
    static void Quit();
    static bool IsQuitRequested();
    // Forgets a request (a new loop in the same process, as in tests).
    static void ClearQuitRequest();
};

}  // namespace Host
