/*
 * Turns a record into log text and builds the error for a required text that is absent.
 */
#include "net/messages/BattleRecord.h"

namespace GameMsg {

std::string BattleRecord::ToJsonText() const {
    // Indent -1 keeps the dump on one line.
    return ToJson().dump(-1, ' ', false, NetDriver::JsonObject::error_handler_t::replace);
}

bool BattleRecord::FailRequired(NetDriver::ProtoWriter& writer, const char* name) {
    std::string message(kRequired);
    message.append(" (Parameter '").append(name).append("')");
    return writer.Fail(std::move(message));
}

}  // namespace GameMsg
