// Every record reader of the battle catalogue on arbitrary bodies (the first byte picks the
// record). A body that reads must write again, and its writing must read back to the same record.
#include "net/codec/MemoryStream.h"
#include "net/codec/ProtoReader.h"
#include "net/codec/ProtoWriter.h"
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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Picks a record by the remainder of the selector, so it never returns null: 29 gives 13, a
// HEROINFO. Cases 13 to 15 are records without a message id of their own in this list. The same
// selector gives the same type again, which the read-back relies on.
std::unique_ptr<GameMsg::BattleRecord> Make(int which) {
    switch (which % 16) {
        case 0: return std::make_unique<GameMsg::MsgSimClientApplyIns>();
        case 1: return std::make_unique<GameMsg::MsgSimClientApplyInsRet>();
        case 2: return std::make_unique<GameMsg::MsgUserToken>();
        case 3: return std::make_unique<GameMsg::MsgLoginBSRate>();
        case 4: return std::make_unique<GameMsg::MsgHero>();
        case 5: return std::make_unique<GameMsg::MsgSycFrameNum>();
        case 6: return std::make_unique<GameMsg::MsgBattleOpt>();
        case 7: return std::make_unique<GameMsg::MsgErrorCode>();
        case 8: return std::make_unique<GameMsg::MsgPvpInsEnd>();
        case 9: return std::make_unique<GameMsg::MsgAction>();
        case 10: return std::make_unique<GameMsg::MsgUserReconnectOptRet>();
        case 11: return std::make_unique<GameMsg::MsgPM>();
        case 12: return std::make_unique<GameMsg::MsgPing>();
        case 13: return std::make_unique<GameMsg::MsgHero::HEROINFO>();
        case 14: return std::make_unique<GameMsg::MsgLoginBSRate::USERINFO>();
        default: return std::make_unique<GameMsg::BattleOpt>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto record = Make(data[0]);
    record->Clear();
    // With a single input byte the body has length 0, so reading an empty body is tried too.
    NetDriver::ProtoReader reader(data + 1, static_cast<int>(size - 1));
    if (!record->Read(reader)) return 0;

    NetDriver::MemoryStream stream(64);
    // The writer lives only inside the block. It is destroyed before the stream is measured, so
    // whatever it does at its end is already counted.
    bool written;
    {
        NetDriver::ProtoWriter writer(stream);
        written = record->Write(writer);
    }
    // Only a HEROINFO without its required platform id may refuse to be written.
    if (!written) return 0;
    // ByteSize must predict the written length exactly, not just bound it.
    if (static_cast<std::size_t>(stream.Length()) != record->ByteSize()) std::abort();
    auto again = Make(data[0]);
    again->Clear();
    NetDriver::ProtoReader back(stream.Data(), stream.Length());
    // The two records are compared by their JSON text, not by the input bytes, because one
    // protobuf value can be encoded in several ways and the input need not use the writer's. A
    // difference that the text does not show passes unnoticed.
    if (!again->Read(back) || again->ToJsonText() != record->ToJsonText()) std::abort();
    return 0;
}
