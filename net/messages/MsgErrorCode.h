#pragma once
// Battle record: the server's refusal of an operation (1008).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The server's refusal of an operation (1008).
class MsgErrorCode : public BattleRecord {
public:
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
    const char* Name() const override { return "MsgErrorCode"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t FrameNum = 0;
    ErrorType ErrorCode = errorNone;
    std::uint32_t IdData = 0;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
