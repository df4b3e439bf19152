#pragma once
// The process's shared objects for battle bodies: one read stream over native memory (used only
// by the thread that delivers battle frames), one write stream and one byte buffer (main thread
// only). With them a body is written and read without an allocation per message.
#include "net/codec/MemoryStream.h"
#include "net/codec/NativeMemoryStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GameMsg {
class BattleRecord;
}

namespace NetDriver {

class BaseCons;
class BaseStructRecv;

class ProtoBufShared {
public:
    static NativeMemoryStream& shareMem();  // created closed
    static MemoryStream& shareMem2();       // initial capacity 1024
    // The shared byte buffer, first replaced by one of exactly `size` bytes when it is shorter.
    static std::vector<std::uint8_t>& GetBuffer(int size);

    // Writes `record` as the frame's body: shared write stream emptied, record encoded into it,
    // rewound, copied through the shared byte buffer into the frame at its position. False with an
    // error line when the record cannot be written or the body does not fit the frame.
    static bool WriteBody(const GameMsg::BattleRecord& record, BaseCons& frame);

    // Points the shared read stream at the view's body, clears `record` and decodes the body into
    // it. False with the failure in `error` (the record is then left partly read).
    static bool ReadBody(const BaseStructRecv& view, GameMsg::BattleRecord& record, std::string& error);
};

}  // namespace NetDriver
