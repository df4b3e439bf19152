/*
 * Keeps a borrowed view of a received battle frame: it stores the frame's address plus offset and
 * length and copies no bytes.
 */
#include "net/messages/BaseStructRecv.h"

#include "net/messages/BattleFrame.h"

namespace NetDriver {

BaseStructRecv::BaseStructRecv(int msgID) : iMsgID(msgID) {}

void BaseStructRecv::PointAtFrame(const std::uint8_t* frame, int frameLength) {
    mOffset = BattleFrame::HEAD_SIZE;
    // A 10-byte frame gives length 6; a bare 4-byte head gives 0.
    mLength = static_cast<std::int16_t>(frameLength - BattleFrame::HEAD_SIZE);
    mInteropObject.InitPoint(const_cast<std::uint8_t*>(frame));
}

const std::uint8_t* BaseStructRecv::Body() const {
    if (mInteropObject.ptr == nullptr) return nullptr;
    return static_cast<const std::uint8_t*>(mInteropObject.ptr) + mOffset;
}

void BaseStructRecv::Clear() {
    iMsgID = -1;
    mOffset = 0;
    mLength = 0;
    mInteropObject.Clear();
    mObj.reset();
    mRawObj.reset();
}

}  // namespace NetDriver
