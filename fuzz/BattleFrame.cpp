// Battle frames as the transport delivers them: the frame check, the view and the record reader
// of the frame's id, as the battle handler chains them. The id comes from the head when the first
// input byte is even, else from the first two bytes (so mismatches are tried too).
#include "net/messages/BattleFrame.h"

#include "host/Debug.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgErrorCode.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgPM.h"
#include "net/messages/MsgPing.h"
#include "net/messages/MsgPvpInsEnd.h"
#include "net/messages/MsgSimClientApplyIns.h"
#include "net/messages/MsgSimClientApplyInsRet.h"
#include "net/messages/MsgSycFrameNum.h"
#include "net/messages/MsgUserReconnectOptRet.h"
#include "net/messages/MsgUserToken.h"
#include "net/messages/ProtoBufShared.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Gives a new record for a battle message id, owned by the caller, or null for an id that is not
// listed.
std::unique_ptr<GameMsg::BattleRecord> RecordOf(int id) {
    switch (id) {
        case 1001: return std::make_unique<GameMsg::MsgSimClientApplyIns>();
        case 1002: return std::make_unique<GameMsg::MsgSimClientApplyInsRet>();
        case 1003: return std::make_unique<GameMsg::MsgUserToken>();
        case 1004: return std::make_unique<GameMsg::MsgLoginBSRate>();
        case 1005: return std::make_unique<GameMsg::MsgHero>();
        case 1006: return std::make_unique<GameMsg::MsgSycFrameNum>();
        case 1007: return std::make_unique<GameMsg::MsgBattleOpt>();
        case 1008: return std::make_unique<GameMsg::MsgErrorCode>();
        case 1009: return std::make_unique<GameMsg::MsgPvpInsEnd>();
        case 1010: return std::make_unique<GameMsg::MsgAction>();
        case 1011: return std::make_unique<GameMsg::MsgUserReconnectOptRet>();
        case 1012: return std::make_unique<GameMsg::MsgPM>();
        case 2000: return std::make_unique<GameMsg::MsgPing>();
        default: return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma expression installs a sink that drops log lines and then yields true; as a static
    // initializer it runs on the first input only.
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    // Both selector bytes must exist, but the frame behind them may be empty: size 2 gives length
    // 0.
    if (size < 2) return 0;
    const bool fromHead = (data[0] & 1) == 0;
    const std::uint8_t* frame = data + 2;
    const int length = static_cast<int>(size - 2 > 4000 ? 4000 : size - 2);
    // The id sits in bytes 2 and 3 of the head, low byte first, so EB 03 reads as 1003. A frame
    // under 4 bytes has no whole head, and its id then comes from the selector bytes even when the
    // first one is even.
    const int type = fromHead && length >= 4 ? (frame[2] | frame[3] << 8) : (data[0] | data[1] << 8);
    if (!NetDriver::BattleFrame::Accept(frame, length, type)) return 0;
    // The type is built from two bytes and so is never negative; the remainder keeps the id passed
    // here within 1001 to 1012. The view below still gets the type itself.
    auto record = RecordOf(1001 + type % 12);
    if (!record) return 0;
    NetDriver::BaseStructRecv view(type);
    view.PointAtFrame(frame, length);
    std::string error;
    // The text is built only from a record whose body was read in full, and is thrown away:
    // walking the fields is the test.
    if (NetDriver::ProtoBufShared::ReadBody(view, *record, error)) (void)record->ToJsonText();
    view.Clear();
    return 0;
}
