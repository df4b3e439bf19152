/*
 * Holds a refusal: the frame number, the error number and one further number. Fields() gives the
 * walkers of BattleRecordOf the tags and log names.
 */
#pragma once
// Battle record: the server's refusal of an operation (1008).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class MsgErrorCode : public BattleRecordOf<MsgErrorCode> {
public:
    static constexpr const char* kName = "MsgErrorCode";
    // errorNone is zero, the value a cleared record holds, so a frame without field 2 reads as no
    // error.
    enum ErrorType : std::int32_t {
        errorNone = 0,
        errorPosFull = 1,
        errorComposeFail = 2,
        errorChangeFail = 3,
        errorStrengthFail = 4,
        errorCopyFail = 5,
        errorUpStarFail = 6,
        errorBuyCardFail = 7,
        errorCastSupperSkillFail = 8
    };

    std::uint32_t FrameNum = 0;
    ErrorType ErrorCode = errorNone;
    std::uint32_t IdData = 0;

    // Swapping entries without their tags breaks the rising order that ReadFields checks at
    // compile time.
    static constexpr auto Fields() {
        return std::tuple{
            Field{1, &MsgErrorCode::FrameNum, "FrameNum"},
            Field{2, &MsgErrorCode::ErrorCode, "ErrorCode"},
            Field{3, &MsgErrorCode::IdData, "IdData"},
        };
    }
};

}  // namespace GameMsg
