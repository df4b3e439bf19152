/*
 * Declares the roster record and its nested player entry, each with its data members and a
 * compile-time table that ties field numbers to members, names and defaults. The reading and
 * writing code repeats those numbers by hand, so a new member needs a table row as well as a case,
 * a write and a size term.
 */
#pragma once
// Battle record: the rosters of all players and the battle's random seed (1005).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace GameMsg {

class MsgHero : public BattleRecordOf<MsgHero> {
public:
    static constexpr const char* kName = "MsgHero";

    // One player's roster.
    class HEROINFO : public BattleRecordOf<HEROINFO> {
    public:
        static constexpr const char* kName = "HEROINFO";

        std::uint32_t Iduser = 0;
        std::optional<std::string> IduserPs;
        std::uint32_t Camp = 0;
        std::uint32_t Life = 0;
        std::uint32_t Money = 0;
        // The four lists are read and written independently of one another, so nothing in this
        // record makes their lengths agree.
        std::vector<std::uint32_t> HeroTypeId;
        std::vector<std::uint32_t> HeroLev;
        std::vector<std::uint32_t> InitiativeTalentId;
        std::vector<std::uint32_t> PassiveTalentId;
        // Starts at 1000, the same default as in Clear and in the Fields table; all three places
        // must stay equal.
        std::uint32_t CriteBase = 1000;
        std::uint32_t CriteBaseEx = 1000;

        // IduserPs is marked Required and kAbsent together: it has no value at first, and Write
        // fails until it gets one.
        static constexpr auto Fields() {
            return std::tuple{
                Field{1, &HEROINFO::Iduser, "Iduser"},
                Field{2, &HEROINFO::IduserPs, "IduserPs", Kind::Required, kAbsent},
                Field{3, &HEROINFO::Camp, "Camp"},
                Field{4, &HEROINFO::Life, "Life"},
                Field{5, &HEROINFO::Money, "Money"},
                Field{6, &HEROINFO::HeroTypeId, "HeroTypeId", Kind::Repeated},
                Field{7, &HEROINFO::HeroLev, "HeroLev", Kind::Repeated},
                Field{8, &HEROINFO::InitiativeTalentId, "InitiativeTalentId", Kind::Repeated},
                Field{9, &HEROINFO::PassiveTalentId, "PassiveTalentId", Kind::Repeated},
                Field{10, &HEROINFO::CriteBase, "CriteBase", Kind::Single, Value(1000)},
                Field{11, &HEROINFO::CriteBaseEx, "CriteBaseEx", Kind::Single, Value(1000)},
            };
        }
    };

    std::uint32_t FrameNum = 0;
    std::uint32_t RndSeed = 0;
    std::vector<HEROINFO> Infolist;

    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgHero::FrameNum, "FrameNum"},
            Field{2, &MsgHero::RndSeed, "RndSeed"},
            Field{3, &MsgHero::Infolist, "Infolist", Kind::Repeated},
        };
    }
};

}  // namespace GameMsg
