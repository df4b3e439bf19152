// Command lines as the battle library sends them, one per input line, through the handler into a
// two-camp battle world with its boards and players: frame lines move it, the rest are dispatched or
// logged and dropped.
#include "battle/LogicCmdHandler.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MapData.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Debug.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    if (size > 4096) return 0;
    static Quor::LogicCmdHandler handler;
    static const bool players = [] {
        BattleDataMgr* battle = BattleDataMgr::Instance();
        for (std::uint32_t camp = 0; camp < 2; ++camp) {
            GameMsg::MsgHero::HEROINFO info;
            info.Iduser = 100 + camp;
            info.Camp = camp;
            info.Life = 10;
            info.HeroTypeId = {1001, 1002};
            info.HeroLev = {1};
            info.InitiativeTalentId = {501};
            battle->HeroesInfo.push_back(info);
        }
        return true;
    }();
    (void)players;
    Engine::BattleEntity world(2);
    Quor::MapData map;
    map.row = 1;
    map.column = 4;
    for (int i = 0; i < 4; ++i) {
        map.campA.cells.push_back({i * 1000, 0});
        map.campB.cells.push_back({i * 1000, 5000});
    }
    world.CreateMap(map, nullptr);
    world.SetCorrectFrameRate(0);
    world.Summoners().InitSummoners();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        handler.ProcessCmd(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    world.Dispose();
    return 0;
}
