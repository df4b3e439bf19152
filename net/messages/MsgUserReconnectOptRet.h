#pragma once
// Battle record: the operations of a battle replayed to a reconnecting client (1011).
#include "net/messages/BattleOpt.h"
#include "net/messages/BattleRecord.h"

#include <tuple>
#include <vector>

namespace GameMsg {

class MsgUserReconnectOptRet : public BattleRecordOf<MsgUserReconnectOptRet> {
public:
    static constexpr const char* kName = "MsgUserReconnectOptRet";

    std::vector<::GameMsg::BattleOpt> BattleOpt;

    static constexpr auto Fields() {
        return std::tuple{Field{1, &MsgUserReconnectOptRet::BattleOpt, "BattleOpt", Kind::Repeated}};
    }
};

}  // namespace GameMsg
