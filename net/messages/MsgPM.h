#pragma once
// Battle record: a debug text command and its echo (1012).
#include "net/messages/BattleRecord.h"

#include <optional>
#include <string>
#include <tuple>

namespace GameMsg {

class MsgPM : public BattleRecordOf<MsgPM> {
public:
    static constexpr const char* kName = "MsgPM";

    std::optional<std::string> Words;

    static constexpr auto Fields() { return std::tuple{Field{1, &MsgPM::Words, "Words"}}; }
};

}  // namespace GameMsg
