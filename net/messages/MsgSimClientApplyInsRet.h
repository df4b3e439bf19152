#pragma once
// Battle record: the answer to 1001 (1002): the platform user ids of the instance; the client plays as the last one.
#include "net/messages/BattleRecord.h"

#include <string>
#include <tuple>
#include <vector>

namespace GameMsg {

class MsgSimClientApplyInsRet : public BattleRecordOf<MsgSimClientApplyInsRet> {
public:
    static constexpr const char* kName = "MsgSimClientApplyInsRet";

    bool Result = false;
    std::vector<std::string> UserPsId;

    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgSimClientApplyInsRet::Result, "Result"},
            Field{2, &MsgSimClientApplyInsRet::UserPsId, "UserPsId", Kind::Repeated},
        };
    }
};

}  // namespace GameMsg
