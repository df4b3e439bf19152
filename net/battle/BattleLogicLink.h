#pragma once
// What the battle link hands on beyond its receivers: raw frames and the loss of the link go to
// the native battle logic (MainLogic, unless a test installs calls of its own here), and two
// messages start the battle scene, which the current game mode offers through IBattleSceneLink.
#include <cstdint>
#include <functional>

namespace NetDriver {

struct BattleLogicLink {
    // Main thread. One whole frame (head and body), valid during the call. Unset: MainLogic's.
    static inline std::function<void(const std::uint8_t* frame, std::uint16_t length)> OnRcvMsg;
    // Main thread: the battle link is given up. Unset: MainLogic's.
    static inline std::function<void()> OnDisconnect;

    static void RcvMsg(const std::uint8_t* frame, std::uint16_t length);
    static void Disconnected();
};

// The battle scene's side of the battle messages.
class IBattleSceneLink {
public:
    virtual ~IBattleSceneLink() = default;
    // Every player is present: build the battle world from the rosters received. False when nothing
    // was built (already built, or the battle failed).
    virtual bool InitBattleWorld() = 0;
    virtual void StartBattle(bool reconnect) = 0;
};

}  // namespace NetDriver
