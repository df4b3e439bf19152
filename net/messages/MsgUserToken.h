#pragma once
// Battle record: the client's login to the battle server and the server's answer (1003).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace GameMsg {

class MsgUserToken : public BattleRecordOf<MsgUserToken> {
public:
    static constexpr const char* kName = "MsgUserToken";
    enum ACTIONTYPE : std::int32_t { ACTION_REQUEST = 1, ACTION_OK = 2, ACTION_FAILED = 3 };

    ACTIONTYPE Action = static_cast<ACTIONTYPE>(0);  // 0 until the sender sets it
    std::optional<std::string> PsUser;
    std::optional<std::string> Token;

    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgUserToken::Action, "Action", Kind::Single, Value(ACTION_REQUEST)},
            Field{2, &MsgUserToken::PsUser, "PsUser"},
            Field{3, &MsgUserToken::Token, "Token"},
        };
    }
};

}  // namespace GameMsg
