#pragma once
// Battle record: a direct test battle's request for a battle instance (1001).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace GameMsg {

class MsgSimClientApplyIns : public BattleRecordOf<MsgSimClientApplyIns> {
public:
    static constexpr const char* kName = "MsgSimClientApplyIns";

    std::uint32_t InsType = 0;
    std::vector<std::uint32_t> HeroType;

    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgSimClientApplyIns::InsType, "InsType"},
            Field{2, &MsgSimClientApplyIns::HeroType, "HeroType", Kind::Repeated},
        };
    }
};

}  // namespace GameMsg
