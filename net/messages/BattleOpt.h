#pragma once
// Battle record: one operation replayed to a reconnecting client (inside 1011).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class BattleOpt : public BattleRecordOf<BattleOpt> {
public:
    static constexpr const char* kName = "BattleOpt";

    std::uint32_t Action = 0;  // a plain number here, not an enumeration
    std::uint32_t FrameNum = 0;
    std::uint32_t IdUser = 0;
    std::uint32_t Data1 = 0;
    std::uint32_t Data2 = 0;
    std::uint32_t Data3 = 0;
    std::uint32_t Data4 = 0;

    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &BattleOpt::Action, "Action"}, Field{2, &BattleOpt::FrameNum, "FrameNum"},
            Field{3, &BattleOpt::IdUser, "IdUser"}, Field{4, &BattleOpt::Data1, "Data1"},
            Field{5, &BattleOpt::Data2, "Data2"},   Field{6, &BattleOpt::Data3, "Data3"},
            Field{7, &BattleOpt::Data4, "Data4"},
        };
    }
};

}  // namespace GameMsg
