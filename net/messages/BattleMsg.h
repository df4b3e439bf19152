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

}  // namespace GameMsg
