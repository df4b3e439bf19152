#pragma once
// A scripted player for developers and end-to-end runs (the program's --play FILE): one step a line,
// run in order on the main thread, each frame the steps that are due. Blank lines and lines starting
// with '#' are skipped. Steps:
//   lua CODE            runs CODE in the Lua UI's state (waits for a running state)
//   wait SECONDS EXPR   waits until the Lua expression EXPR is true; fails after SECONDS
//   sleep SECONDS       waits
//   press X Y / release X Y / click X Y
//                       pointer events at window pixel X, Y counted from the top left (click:
//                       press, then release on the next frame)
//   screenshot FILE     writes the next frame drawn to FILE (PNG)
//   projectiles SECONDS FILE
//                       waits until a projectile's picture flies towards its target, then writes
//                       that frame to FILE and logs how many fly and where; fails after SECONDS
//   merge SECONDS       waits for two own heroes of the same kind and star on the board, merges the
//                       one onto the other, then waits until the merged hero stands there
//   log TEXT            a log line
//   quit                ends the program
// A step that fails logs "Play: line N failed: ..." and ends the program; Failed() then tells.
#include "host/WindowEvent.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UI {

class PlayScript {
public:
    using Clock = std::chrono::steady_clock;

    struct Hooks {
        std::function<void(const Host::WindowEvent&)> pointer;  // hands one event to the UI
        std::function<void(const std::string&)> screenshot;     // asks for a picture of the next frame
        int windowHeight = 1920;                                // to turn top-left coordinates around
    };

    // The steps of `text`; an unknown step or a malformed one is an error naming its line.
    static std::optional<PlayScript> Parse(std::string_view text, std::string* error);
    static std::optional<PlayScript> Load(const std::string& path, std::string* error);

    // Runs the steps that are due at `now`.
    void Step(const Hooks& hooks, Clock::time_point now = Clock::now());
    bool Done() const { return next_ >= steps_.size(); }
    bool Failed() const { return failed_; }
    std::size_t StepCount() const { return steps_.size(); }

private:
    struct Line {
        int number = 0;
        std::string verb;
        double seconds = 0;  // wait, sleep, merge, projectiles
        float x = 0, y = 0;  // press, release, click
        std::string text;    // lua, wait, screenshot, log, projectiles
    };
    enum class Outcome { Next, Again, Fail };

    Outcome Run(const Line& line, const Hooks& hooks, Clock::time_point now);
    Outcome Merge(const Line& line, Clock::time_point now);
    void Fail(const Line& line, const std::string& why);

    std::vector<Line> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
    std::optional<Clock::time_point> started_;  // when the current step began
    bool released_ = false;                     // a click's press went out
    // A merge sent: the cell and star the merged hero must show.
    std::optional<std::pair<int, int>> awaitedMerge_;
};

}  // namespace UI
