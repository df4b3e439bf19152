/*
 * Looks up the library's exports as typed function pointers and builds byte frames to pass to
 * them. The lookups run as default member initialisers, so making a HalvexLib resolves the whole
 * table, and Complete then tells whether it was filled. MakeFrame does the layout for the two
 * fixed-message helpers below it.
 */
#pragma once
// The real libHalvex.so's battle entry points, resolved by name, and battle frames written by hand for it.
#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"
#include "net/messages/BattleFrame.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Testing {

struct HalvexLib {
    template <class Fn>
    static Fn Get(const char* name) {
        // The cast is unchecked, so Fn has to match the signature of the export called name.
        return reinterpret_cast<Fn>(Engine::NativeLibrary::Halvex().Resolve(name));
    }
    MainLogic_Create_t Create = Get<MainLogic_Create_t>("MainLogic_Create");
    MainLogic_InitModule_t InitModule = Get<MainLogic_InitModule_t>("MainLogic_InitModule");
    MainLogic_BattleInit_t BattleInit = Get<MainLogic_BattleInit_t>("MainLogic_BattleInit");
    MainLogic_OnRcvMsg_t OnRcvMsg = Get<MainLogic_OnRcvMsg_t>("MainLogic_OnRcvMsg");
    MainLogic_SendCmd_t SendCmd = Get<MainLogic_SendCmd_t>("MainLogic_SendCmd");
    MainLogic_BattleStart_t BattleStart = Get<MainLogic_BattleStart_t>("MainLogic_BattleStart");
    MainLogic_OnDisconnect_t OnDisconnect = Get<MainLogic_OnDisconnect_t>("MainLogic_OnDisconnect");
    MainLogic_Release_t Release = Get<MainLogic_Release_t>("MainLogic_Release");
    Halvex_SetScript_t SetScript = Get<Halvex_SetScript_t>("Halvex_SetScript");

    bool Complete() const {
        // One null pointer is enough for false; ask this before calling through a field.
        return Create && InitModule && BattleInit && OnRcvMsg && SendCmd && BattleStart && OnDisconnect && Release &&
               SetScript;
    }
};

// One whole battle frame: head, then the body bytes.
inline std::vector<std::uint8_t> MakeFrame(int msgId, std::initializer_list<std::uint8_t> body) {
    std::vector<std::uint8_t> frame(NetDriver::BattleFrame::HEAD_SIZE + body.size());
    // The head is given the body's size, not the frame's: TickFrame passes 2 while the vector
    // holds HEAD_SIZE + 2 bytes.
    NetDriver::BattleFrame::WriteHead(frame.data(), static_cast<int>(body.size()), msgId);
    std::copy(body.begin(), body.end(), frame.begin() + NetDriver::BattleFrame::HEAD_SIZE);
    return frame;
}
// 1004 with Action 1 (every player present) and 1006 (one tick).
inline std::vector<std::uint8_t> AllUsersFrame() {
    return MakeFrame(1004, {0x08, 0x00, 0x10, 0x01, 0x18, 0x00, 0x20, 0x00});
}
inline std::vector<std::uint8_t> TickFrame(std::uint8_t frameNum) { return MakeFrame(1006, {0x08, frameNum}); }

}  // namespace Testing
