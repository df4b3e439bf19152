// The battle rules' table and terrain readers: any bytes in place of one of the files the rules ask for
// either refuse the battle or give tables on which a short battle runs, with every line well formed.
#include "fuzz/HalvexLines.h"
#include "halvex/rules/Wire.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace {

const char* const kFiles[] = {
    "modebase.json",
    "hero.json",
    "heroproduce.json",
    "skill.json",
    "state.json",
    "monster.json",
    "monstergroup.json",
    "monsterwave.json",
    "pvpboss.json",
    "pvemonsterhpsp.json",
    "pvpmonsterhpsp.json",
    "survivalmodephases.json",
    "survivalmodehpsp.json",
    "intensify.json",
    "global.json",
    "PVPMap1.json",
    "PVEMap1.json",
};

}  // namespace

// First byte: the file replaced; second: the battle type; the rest: the file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 65536) return 0;
    const char* name = kFiles[data[0] % std::size(kFiles)];
    const int type = (data[1] & 3) == 3 ? 1000 : ((data[1] & 3) == 2 ? 2 : 1);
    HalvexTools::GameData files = FuzzHalvex::Data();
    files.Set(name, std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    HalvexRules::Tables tables;
    if (!HalvexRules::LoadTables(
            type, [&files](const char* n) { return files.Get(n); }, [](const std::string&) {}, tables))
        return 0;
    auto battle = HalvexRules::Battle::Create(type, tables, &FuzzHalvex::CheckLine, [](const std::string&) {});
    if (!battle) return 0;
    HalvexRules::HeroMsg roster;
    roster.rndSeed = data[1];
    for (std::uint32_t i = 0; i < 2; ++i) {
        HalvexRules::HeroInfo info;
        info.userId = 101 + i;
        info.camp = i;
        info.heroTypeId = {1001, 1002, 1003, 1006};
        info.initiativeTalentId = {800001};
        roster.infos.push_back(info);
    }
    const auto hero = HalvexRules::EncodeHero(roster);
    battle->OnRcvMsg(101, hero.data(), hero.size());
    const auto all = HalvexRules::EncodeLoginRate({0, 1, 0, 0});
    battle->OnRcvMsg(101, all.data(), all.size());
    battle->BattleStart(false);
    // Enough frames for the first waves, buys and merges, attacks and a talent.
    for (std::uint32_t frame = 1; frame <= 400 && !battle->Ended(); ++frame) {
        if (frame % 20 == 0) {
            for (std::uint32_t user : {101u, 102u}) {
                const auto buy = HalvexRules::EncodeOpt({1, frame, user, 0, 0, 0});
                battle->OnRcvMsg(101, buy.data(), buy.size());
            }
        }
        if (frame == 200) {
            const auto talent = HalvexRules::EncodeOpt({8, frame, 101, 800001, 0, 0});
            battle->OnRcvMsg(101, talent.data(), talent.size());
        }
        const auto tick = HalvexRules::EncodeFrameNum(frame);
        battle->OnRcvMsg(101, tick.data(), tick.size());
    }
    return 0;
}
