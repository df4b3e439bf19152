#pragma once
// The program's options: the data folders, a window-less run of a fixed number of frames, and
// offscreen drawing with a screenshot of the last frame.
#include <cstdint>
#include <string>
#include <vector>

namespace Host {

struct CommandLine {
    std::string dataPath;          // --data DIR; empty keeps the default under the user's data folder
    std::string packagedPath;      // --packaged DIR; empty selects the installed data beside the program
    std::int64_t frames = 0;       // --frames N (N >= 1): run N frames without a window; 0 runs until quit
    bool headless = false;         // --headless: draw offscreen, never open a window
    std::string screenshot;        // --screenshot FILE: write the last frame drawn to FILE as PNG
    std::string directBattleHost;  // --direct-battle HOST:PORT: the direct battle's server, empty for none
    int directBattlePort = 0;
    std::string playScript;  // --play FILE: the steps of a scripted player, empty for none
    bool logViewer = false;  // --log-viewer: the in-game log viewer with the debug console (off by default)
    std::string sandbox;     // --sandbox NAME: a developer sandbox scene in place of the start-up sequence
    bool help = false;       // --help
    std::string error;       // set for an unknown option or a bad value; nothing else is then applied

    static CommandLine Parse(const std::vector<std::string>& args);
    static CommandLine Parse(int argc, char** argv);
    // Sets the application's folders from the options (defaults where none was given).
    void Apply() const;
    // The installed data: the folder "data" beside the running program.
    static std::string DefaultPackagedPath();
    static const char* Usage();
};

}  // namespace Host
