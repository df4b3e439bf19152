#pragma once
// The debug console: commands typed into the in-game log viewer.
#include "util/TSingleton.h"

#include <string>

class PMManager : public Util::TSingleton<PMManager> {
public:
    // Hooks the console to the in-game log viewer when there is one; there is none on this build.
    virtual void Init() override {}
    // Runs one console line, e.g. "battlelog hero monster". Returns false for an unknown command.
    bool ExecuteCommand(const std::string& line);
};
