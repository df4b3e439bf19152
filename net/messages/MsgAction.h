/*
 * Holds an action number, a frame number, three further numbers and an optional text. Fields()
 * gives each member its tag and log name for the walkers of BattleRecordOf.
 */
#pragma once
// Battle record: a player or server action (1010).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace GameMsg {

class MsgAction : public BattleRecordOf<MsgAction> {
public:
    static constexpr const char* kName = "MsgAction";
    // The fixed underlying type lets an unlisted number from the wire be stored unchanged, so a
    // switch over it needs a default.
    enum ActionType : std::int32_t {
        actionNone = 0,
        actionRetreat = 1,
        actionQueryBattleData = 2,
        actionSendBattleDataStart = 3,
        actionSendBattleDataOver = 4,
        actionMD5Check = 5,
        actionTalk = 6
    };

    ActionType Action = actionNone;
    std::uint32_t FrameNum = 0;
    std::uint32_t IdData1 = 0;
    std::uint32_t IdData2 = 0;
    std::uint32_t IdData3 = 0;
    // Starts present and empty, the same state Clear leaves.
    std::optional<std::string> StrData{""};

    // Tags must rise from entry to entry and stay within 1 to 15.
    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgAction::Action, "Action"},   Field{2, &MsgAction::FrameNum, "FrameNum"},
            Field{3, &MsgAction::IdData1, "IdData1"}, Field{4, &MsgAction::IdData2, "IdData2"},
            Field{5, &MsgAction::IdData3, "IdData3"}, Field{6, &MsgAction::StrData, "StrData"},
        };
    }
};

}  // namespace GameMsg
