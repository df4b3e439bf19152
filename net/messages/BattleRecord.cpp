#include "net/messages/BattleRecord.h"

namespace GameMsg {

std::string BattleRecord::ToJsonText() const {
    return ToJson().dump(-1, ' ', false, NetDriver::JsonObject::error_handler_t::replace);
}

}  // namespace GameMsg
