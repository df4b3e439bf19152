#pragma once
// The battle link's message ids; each travels as the 16-bit id of its frame.
#include <cstdint>

namespace GameMsg {

struct BattleMsg {
    static constexpr std::int32_t _MSG_GENERAL = 1000;  // no record; every battle message lies above it
    static constexpr std::int32_t _MSG_SIM_CLIENT_APPLY_INS = 1001;
    static constexpr std::int32_t _MSG_SIM_CLIENT_APPLY_INS_RET = 1002;
    static constexpr std::int32_t _MSG_USER_TOKEN = 1003;
    static constexpr std::int32_t _MSG_LOGINBS_RATE = 1004;
    static constexpr std::int32_t _MSG_HERO = 1005;
    static constexpr std::int32_t _MSG_SYC_FRAME_NUM = 1006;
    static constexpr std::int32_t _MSG_BATTLE_OPT = 1007;
    static constexpr std::int32_t _MSG_ERROR_CODE = 1008;
    static constexpr std::int32_t _MSG_PVP_INS_END = 1009;
    static constexpr std::int32_t _MSG_ACTION = 1010;
    static constexpr std::int32_t _MSG_USER_RECONNECT_OPT_RET = 1011;
    static constexpr std::int32_t _MSG_PM = 1012;
    static constexpr std::int32_t _MSG_PING = 2000;
};

// The battle messages that carry a record, one line each: X(record, id, decoded). `decoded` says
// whether the battle handler decodes its frames (1011 only reaches the native logic). The
// factories, the receivers and senders and the handler's intake all expand this one table.
#define QUOR_BATTLE_MESSAGES(X)                                                           \
    X(MsgSimClientApplyIns, ::GameMsg::BattleMsg::_MSG_SIM_CLIENT_APPLY_INS, true)        \
    X(MsgSimClientApplyInsRet, ::GameMsg::BattleMsg::_MSG_SIM_CLIENT_APPLY_INS_RET, true) \
    X(MsgUserToken, ::GameMsg::BattleMsg::_MSG_USER_TOKEN, true)                          \
    X(MsgLoginBSRate, ::GameMsg::BattleMsg::_MSG_LOGINBS_RATE, true)                      \
    X(MsgHero, ::GameMsg::BattleMsg::_MSG_HERO, true)                                     \
    X(MsgSycFrameNum, ::GameMsg::BattleMsg::_MSG_SYC_FRAME_NUM, true)                     \
    X(MsgBattleOpt, ::GameMsg::BattleMsg::_MSG_BATTLE_OPT, true)                          \
    X(MsgErrorCode, ::GameMsg::BattleMsg::_MSG_ERROR_CODE, true)                          \
    X(MsgPvpInsEnd, ::GameMsg::BattleMsg::_MSG_PVP_INS_END, true)                         \
    X(MsgAction, ::GameMsg::BattleMsg::_MSG_ACTION, true)                                 \
    X(MsgUserReconnectOptRet, ::GameMsg::BattleMsg::_MSG_USER_RECONNECT_OPT_RET, false)   \
    X(MsgPM, ::GameMsg::BattleMsg::_MSG_PM, true)

// Whether the battle handler decodes frames of this id into a receiver.
constexpr bool IsDecodedBattleMsg(std::int32_t id) {
#define QUOR_DECODED_ID(Record, Id, Decoded) \
    if (id == (Id)) return (Decoded);
    QUOR_BATTLE_MESSAGES(QUOR_DECODED_ID)
#undef QUOR_DECODED_ID
    return false;
}

}  // namespace GameMsg
