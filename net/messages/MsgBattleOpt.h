/*
 * Holds one operation: what was done, in which frame, by which user, and three numbers of detail.
 * Fields() lists the members once for the walkers of BattleRecordOf, which take keys, sizes and
 * log names from it.
 */
#pragma once
// Battle record: one player operation (1007).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class MsgBattleOpt : public BattleRecordOf<MsgBattleOpt> {
public:
    static constexpr const char* kName = "MsgBattleOpt";
    // These numbers travel on the wire, so renumbering an enumerator changes what the other side
    // reads.
    enum ActionType : std::int32_t {
        actionNone = 0,
        actionBuyCard = 1,
        actionComposeCard = 2,
        actionComposeCard_un = 3,
        actionComposeCard_upStar = 4,
        actionCopy = 5,
        actionChangeCardPos = 6,
        actionPreCastSupperSkill = 7,
        actionCastSupperSkill = 8,
        actionSelectTargetType = 9
    };

    ActionType Action = actionNone;
    std::uint32_t FrameNum = 0;
    std::uint32_t IdUser = 0;
    std::uint32_t Data1 = 0;
    std::uint32_t Data2 = 0;
    std::uint32_t Data3 = 0;

    // The tag fixes the key byte: Data3 with tag 6 and wire type 0 is read and written as 0x30.
    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgBattleOpt::Action, "Action"}, Field{2, &MsgBattleOpt::FrameNum, "FrameNum"},
            Field{3, &MsgBattleOpt::IdUser, "IdUser"}, Field{4, &MsgBattleOpt::Data1, "Data1"},
            Field{5, &MsgBattleOpt::Data2, "Data2"},   Field{6, &MsgBattleOpt::Data3, "Data3"},
        };
    }
};

}  // namespace GameMsg
