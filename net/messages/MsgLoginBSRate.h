/*
 * Declares the record for the loading and start steps of a battle, with an action code that tells
 * the steps apart and a list of the players. Each class has a Fields table whose numbers must
 * match the keys used by its read and write code.
 */
#pragma once
// Battle record: the loading and start exchange of a battle (1004).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace GameMsg {

class MsgLoginBSRate : public BattleRecordOf<MsgLoginBSRate> {
public:
    static constexpr const char* kName = "MsgLoginBSRate";
    // These values travel on the wire and appear in the JSON, so renumbering them changes the
    // format. None of them is 0, which leaves 0 free to mean that no action was chosen.
    enum ACTIONTYPE : std::int32_t { ACTION_ALL_USER = 1, ACTION_RATE_DONE = 2, ACTION_INS_START_BAT = 3 };

    // One player of the battle.
    class USERINFO : public BattleRecordOf<USERINFO> {
    public:
        static constexpr const char* kName = "USERINFO";

        std::uint32_t Iduser = 0;
        std::uint32_t CampType = 0;
        // Absent and empty are different states: empty text is written as a field of length 0,
        // absent text is not written.
        std::optional<std::string> PsId;

        static constexpr auto Fields() {
            return std::tuple{
                Field{1, &USERINFO::Iduser, "Iduser"},
                Field{2, &USERINFO::CampType, "CampType"},
                Field{3, &USERINFO::PsId, "PsId", Kind::Single, kAbsent},
            };
        }
    };

    std::uint32_t Iduser = 0;
    ACTIONTYPE Action = static_cast<ACTIONTYPE>(0);  // 0 until the sender sets it
    std::uint32_t BattleTime = 0;
    std::uint32_t IsClientReconnect = 0;
    std::vector<USERINFO> Camp;

    // The default given for Action is what Clear restores, not what the member initializer sets.
    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgLoginBSRate::Iduser, "Iduser"},
            Field{2, &MsgLoginBSRate::Action, "Action", Kind::Single, Value(ACTION_ALL_USER)},
            Field{3, &MsgLoginBSRate::BattleTime, "BattleTime"},
            Field{4, &MsgLoginBSRate::IsClientReconnect, "IsClientReconnect"},
            Field{5, &MsgLoginBSRate::Camp, "Camp", Kind::Repeated},
        };
    }
};

}  // namespace GameMsg
