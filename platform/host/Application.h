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

    // Frames per second the frame loop aims at (at most); 0 or less: as fast as it can.
    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int rate) { targetFrameRate_ = rate; }
    // The engine's budget for uploading loaded assets: milliseconds per frame and megabytes.
    static int asyncUploadTimeSlice() { return asyncUploadTimeSlice_; }
    static void SetAsyncUploadTimeSlice(int milliseconds) { asyncUploadTimeSlice_ = milliseconds; }
    static int asyncUploadBufferSize() { return asyncUploadBufferSize_; }
    static void SetAsyncUploadBufferSize(int megabytes) { asyncUploadBufferSize_ = megabytes; }
    // Asks the frame loop to end after the current frame. Safe from any thread and from a signal handler.
    static void Quit();
    static bool IsQuitRequested();
    // Forgets a request (a new loop in the same process, as in tests).
    static void ClearQuitRequest();

private:
    inline static int targetFrameRate_ = 60;
    // Nothing in this engine uploads in slices; the values are kept for what asks for them.
    inline static int asyncUploadTimeSlice_ = 2;
    inline static int asyncUploadBufferSize_ = 16;
};

}  // namespace Host
