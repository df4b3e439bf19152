#pragma once
// The debug console: the in-game log viewer's command line and information panel. Command lines
// start test battles, send expressions, write battle diagnostics, or go to the battle server as test
// commands or to the Lua UI. Main thread only (the viewer calls it from its UI).
#include "util/TSingleton.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quor {
class IBattleLink;
}

class PMManager : public Util::TSingleton<PMManager> {
public:
    using InfoMap = std::vector<std::pair<std::string, std::string>>;  // in the order shown

    // The keys of the script runtime's heap in the information panel: what the scripts hold, and the
    // most they may hold (Lua reserves nothing beyond what it holds; its allocator has this cap).
    static constexpr const char* kLuaUsedKey = "Lua Used Heap Size";
    static constexpr const char* kLuaReservedKey = "Lua Heap Limit";

    // Hooks the log viewer's command line, activation notice and information provider, when the
    // launcher made a viewer; nothing otherwise. Runs again after every restart.
    void Init() override;

    // Runs one command line in the current world.
    void OnProcessPm(const std::string& text);
    // A test command for the battle server (message 1012).
    void SendBattlePM(const std::string& text);
    // The information panel, rebuilt on every call.
    const InfoMap& ExtraInfo();

    // "512 B", "1.50 KB", "3.00 MB", "2.00 GB".
    static std::string GetDisplayByteLengthString(std::uint64_t size);

    // The battle link the console sends on; the program's battle connection unless a test sets another.
    void SetBattleLink(Quor::IBattleLink* link) { link_ = link; }

private:
    Quor::IBattleLink& Link() const;

    InfoMap info_;
    Quor::IBattleLink* link_ = nullptr;
};
