// The battle rules' frame intake: any sequence of frames, before or after an opened battle, is taken
// without a crash, and every line sent is well formed.
#include "fuzz/HalvexLines.h"
#include "halvex/rules/Wire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int type = (data[0] & 3) == 3 ? 1000 : ((data[0] & 3) == 2 ? 2 : 1);
    auto battle =
        HalvexRules::Battle::Create(type, FuzzHalvex::Tables(type), &FuzzHalvex::CheckLine, [](const std::string&) {});
    if (data[0] & 4) {  // a battle already opened and started
        HalvexRules::HeroMsg roster;
        roster.rndSeed = data[0];
        for (std::uint32_t i = 0; i < 2; ++i) {
            HalvexRules::HeroInfo info;
            info.userId = 101 + i;
            info.camp = i;
            info.heroTypeId = {1001, 1002, 1006};
            info.initiativeTalentId = {800001, 800002};
            roster.infos.push_back(info);
        }
        const auto hero = HalvexRules::EncodeHero(roster);
        battle->OnRcvMsg(101, hero.data(), hero.size());
        const auto all = HalvexRules::EncodeLoginRate({0, 1, 0, 0});
        battle->OnRcvMsg(101, all.data(), all.size());
        battle->BattleStart((data[0] & 8) != 0);
    }
    // Then chunks: one length byte, that many bytes handed in as one frame (head included).
    std::size_t at = 1;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        ++at;
        std::vector<std::uint8_t> frame(data + at, data + at + n);
        at += n;
        // Half the chunks get a head that matches, so that the bodies are decoded.
        if (frame.size() >= 4 && (frame[0] & 1)) {
            frame[0] = static_cast<std::uint8_t>(frame.size() & 0xFF);
            frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
            frame[3] = 0x03;
            frame[2] =
                static_cast<std::uint8_t>(0xEB + static_cast<std::uint8_t>(frame[2] - 0xEB) % 9);  // 1003 .. 1011
        }
        battle->OnRcvMsg(101, frame.data(), frame.size());
    }
    return 0;
}
