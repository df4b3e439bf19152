#pragma once
// The incoming view handed to a receiver's Read: where a battle frame's body lies in the
// transport's memory, or the JSON of a lobby message. One view is reused for every frame.
#include "net/codec/JsonObject.h"
#include "util/TInteropObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NetDriver {

class BaseStructRecv {
public:
    explicit BaseStructRecv(int msgID);
    BaseStructRecv(const BaseStructRecv&) = delete;
    BaseStructRecv& operator=(const BaseStructRecv&) = delete;

    // Points the view at the body of a whole battle frame that BattleFrame::Accept let through:
    // offset 4, length frameLength - 4, native address = frame (valid until Clear).
    void PointAtFrame(const std::uint8_t* frame, int frameLength);
    // The first byte of the body, or null when the view points nowhere.
    const std::uint8_t* Body() const;

    void Clear();

    std::string key;  // carried, never set or read
    int iMsgID = 0;
    std::int16_t mOffset = 0;
    std::int16_t mLength = 0;
    std::optional<JsonObject> mObj;      // a lobby message's parsed JSON object
    std::optional<std::string> mRawObj;  // a lobby message's JSON text, handed to Lua unparsed
    Util::TInteropObject<std::vector<std::uint8_t>> mInteropObject;  // the received frame's address
};

}  // namespace NetDriver
