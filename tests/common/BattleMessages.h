#pragma once
// Battle records as a battle sends them, shared by the tests and the benchmarks (header-only).
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"

#include <cstdint>
#include <string>

namespace Testing {

// Player 7 picks target type 2 for lane 1 at `frame`.
inline GameMsg::MsgBattleOpt SelectTargetOperation(std::uint32_t frame) {
    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionSelectTargetType;
    opt.FrameNum = frame;
    opt.IdUser = 7;
    opt.Data1 = 2;
    opt.Data2 = 1;
    return opt;
}

// The rosters of `players` players, each with five heroes and three talents.
inline GameMsg::MsgHero Roster(int players) {
    GameMsg::MsgHero hero;
    hero.FrameNum = 1;
    hero.RndSeed = 0x12345678;
    for (int p = 0; p < players; ++p) {
        auto& info = hero.Infolist.emplace_back();
        info.Iduser = static_cast<std::uint32_t>(100 + p);
        info.IduserPs = "platform-user-" + std::to_string(p);
        info.Camp = static_cast<std::uint32_t>(p);
        info.Life = 20;
        info.Money = 300;
        for (std::uint32_t h = 0; h < 5; ++h) {
            info.HeroTypeId.push_back(10001 + h);
            info.HeroLev.push_back(1 + h);
        }
        info.InitiativeTalentId = {501, 502};
        info.PassiveTalentId = {601};
    }
    return hero;
}

}  // namespace Testing
