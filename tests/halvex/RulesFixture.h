/*
 * Runs a rules battle inside the test process, without the shared library's entry points.
 * RulesBattle feeds encoded frames to the battle and collects what comes back through its
 * callbacks: command lines, log texts and sent frames. A test checks that `battle` is set, calls
 * Open once, then gives operations with Op and advances with Tick. The frame counter kept here
 * numbers both, so ticks sent past Tick would put it out of step.
 */
#pragma once
// A battle of the rules driven directly, over the built game data, with its lines, log and sent frames.
#include "halvex/rules/Battle.h"
#include "tools/HalvexData.h"
#include "tools/HalvexPlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

inline const HalvexTools::GameData& BuiltGameData() {
    // Loaded on the first call and kept until the program exits, so pointers handed out by the
    // serving callbacks stay usable. A load error is reported only in the test that makes that
    // first call.
    static const HalvexTools::GameData data = [] {
        HalvexTools::GameData d;
        std::string error;
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "Configs";
        if (!d.Load(dir, &error)) ADD_FAILURE() << error;
        return d;
    }();
    return data;
}

struct RecordingSender : HalvexRules::FrameSender {
    std::vector<std::vector<std::uint8_t>> frames;
    void SendFrame(const std::uint8_t* frame, std::size_t len) override { frames.emplace_back(frame, frame + len); }
};

class RulesBattle {
public:
    // The callbacks capture `this`, so the object must stay where it was built, and `data` is held
    // by reference and must outlive it.
    explicit RulesBattle(int battleType, const HalvexTools::GameData& data = BuiltGameData()) : data_(data) {
        battle = HalvexRules::Battle::Create(
            battleType, [this](const char* name) { return data_.Get(name); },
            [this](const char* line, std::uint32_t len) { lines.emplace_back(line, len); },
            [this](const std::string& text) { log.push_back(text); });
        if (battle) battle->SetSender(&sender);
    }

    void Send(const std::vector<std::uint8_t>& bytes, std::int32_t actor = 101) {
        battle->OnRcvMsg(actor, bytes.data(), bytes.size());
    }
    // Roster, all users present and the start: the battle at frame 0.
    void Open(const HalvexRules::HeroMsg& roster) {
        // A large roster is split over several frames, which must all arrive before the login
        // message.
        for (const auto& part : HalvexRules::EncodeHeroFrames(roster)) Send(part);
        HalvexRules::LoginRateMsg all;
        all.action = 1;
        Send(HalvexRules::EncodeLoginRate(all));
        battle->BattleStart(false);
    }
    void Tick() {
        ++frame;
        Send(HalvexRules::EncodeFrameNum(static_cast<std::uint32_t>(frame) + HalvexTools::kServerFrameOffset));
    }
    void Op(std::uint32_t user, std::int32_t action, std::uint32_t d1 = 0, std::uint32_t d2 = 0) {
        // Stamped for the coming tick: at frame 4 the operation carries 5, and the next Tick sends
        // 5.
        HalvexTools::TimedOp op{frame + 1, user, action, d1, d2, 0};
        Send(HalvexTools::OptFrame(op));
    }
    // The lines from index `from` on.
    std::vector<std::string> Since(std::size_t from) const {
        return {lines.begin() + static_cast<long>(from), lines.end()};
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<HalvexRules::Battle> battle;
    std::vector<std::string> lines;
    std::vector<std::string> log;
    RecordingSender sender;
    std::int32_t frame = 0;

private:
    const HalvexTools::GameData& data_;
};

// Splits a command line into its fields.
inline std::vector<int> Fields(const std::string& line) {
    std::vector<int> out;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto comma = line.find(',', start);
        // For "63,12,0" the starts are 0, 3 and 6. At the last field `comma` is npos and substr
        // stops at the end of the line. An empty field makes stoi throw.
        out.push_back(std::stoi(line.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace Testing
