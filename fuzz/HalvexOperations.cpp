// The battle rules' operation lines: any line is either refused or sent as one well-formed 1007 (or the
// 1010 query); sent back by the server, it changes the battle only through well-formed lines.
#include "fuzz/HalvexLines.h"
#include "halvex/rules/Wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps its own copy of each frame sent, so the checks can read them after SendCmd has returned.
struct Sent : HalvexRules::FrameSender {
    std::vector<std::vector<std::uint8_t>> frames;
    void SendFrame(const std::uint8_t* frame, std::size_t len) override { frames.emplace_back(frame, frame + len); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto battle =
        HalvexRules::Battle::Create(4, FuzzHalvex::Tables(4), &FuzzHalvex::CheckLine, [](const std::string&) {});
    Sent sent;
    battle->SetSender(&sent);
    HalvexRules::HeroMsg roster;
    // Two players, 101 in camp 0 and 102 in camp 1. The battle is driven as 101 throughout.
    for (std::uint32_t i = 0; i < 2; ++i) {
        HalvexRules::HeroInfo info;
        info.userId = 101 + i;
        info.camp = i;
        info.heroTypeId = {1001, 1005, 1006};
        info.initiativeTalentId = {800001};
        roster.infos.push_back(info);
    }
    const auto hero = HalvexRules::EncodeHero(roster);
    battle->OnRcvMsg(101, hero.data(), hero.size());
    const auto all = HalvexRules::EncodeLoginRate({0, 1, 0, 0});
    battle->OnRcvMsg(101, all.data(), all.size());
    battle->BattleStart(false);

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    std::uint32_t tick = 1;
    // The comparison includes the end of the text, so empty input still sends one empty line, and
    // "a" with a newline sends "a" and then an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t before = sent.frames.size();
        battle->SendCmd(text.data() + start, end - start);
        // One line may yield one frame or none; the count taken before the call tells its frames
        // from earlier ones.
        if (sent.frames.size() > before + 1) std::abort();
        // The size is read again on each round, so a frame sent in answer to the echo would be
        // checked as well.
        for (std::size_t i = before; i < sent.frames.size(); ++i) {
            std::uint16_t id;
            const std::uint8_t* body;
            std::size_t len;
            if (!HalvexRules::SplitFrame(sent.frames[i].data(), sent.frames[i].size(), id, body, len)) std::abort();
            if (id == 1007) {
                HalvexRules::OptMsg opt;
                // A sent operation must decode, carry an action from 1 to 8 and name the local
                // player.
                if (!HalvexRules::DecodeOpt(body, len, opt) || opt.action < 1 || opt.action > 8 || opt.idUser != 101)
                    std::abort();
                battle->OnRcvMsg(101, sent.frames[i].data(), sent.frames[i].size());  // the server's echo
            } else {
                HalvexRules::ActionMsg action;
                // Anything other than a 1007 must be a 1010 with action 2, and it is not echoed.
                if (id != 1010 || !HalvexRules::DecodeAction(body, len, action) || action.action != 2) std::abort();
            }
        }
        // A frame number follows each line, even a refused one, counting up from 1, so the battle
        // moves on between operations.
        const auto frame = HalvexRules::EncodeFrameNum(tick++);
        battle->OnRcvMsg(101, frame.data(), frame.size());
        start = end + 1;
    }
    return 0;
}
