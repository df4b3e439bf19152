#pragma once
// The data of the running battle that the engine core reads: the local player's camp, the battle
// type and the camps' display states. Dropped when the battle scene is disposed.
#include "net/messages/MsgHero.h"
#include "util/TSingleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The run state of the battle.
enum class MsgBattleState : int { None = 0, Start = 1, Suspend = 2, End = 3 };

// A camp's display state.
enum class CampState : int { Hide = 0, Mini = 1, HDMini = 2, Normal = 3 };

namespace Config {
class ConfigModeBaseUnit;
}

class BattleDataMgr : public Util::TSingleton<BattleDataMgr> {
public:
    static constexpr int MeleeBattleType = 1000;

    int OwnCamp() const { return ownCamp; }
    void SetOwnCamp(int camp) { ownCamp = camp; }
    // The local player's battle user id.
    int SelfIdUser() const { return selfIdUser; }
    void SetSelfIdUser(int id) { selfIdUser = id; }
    int BattleType() const { return battleType; }
    // Stores the battle type of the battle that starts.
    // Stores the battle type, looks up its mode row and loads the waves of its monster group. False (logged)
    // when a battle type other than 0 has no mode row: the battle cannot start, ModeUnit stays null.
    bool SetBattleType(int type);
    // The mode row of the battle type, or null.
    const Config::ConfigModeBaseUnit* ModeUnit() const { return modeUnit; }

    // Normal outside melee battles; otherwise the state stored for the camp (Normal when none).
    CampState GetCampState(int camp) const;
    void SetCampState(int camp, CampState state) { campStates[camp] = state; }
    void ClearCampStates() { campStates.clear(); }

    // The local player's platform user text, set by the scene starters before a battle starts.
    std::string selfPsUser;

    // Every player's roster and the battle's seed, as the battle server sends them.
    void SetBattleData(const std::vector<GameMsg::MsgHero::HEROINFO>& infolist, std::uint32_t seed) {
        HeroesInfo = infolist;
        RndSeed = seed;
    }
    std::vector<GameMsg::MsgHero::HEROINFO> HeroesInfo;
    std::uint32_t RndSeed = 0;
    bool isCheckToken = false;  // the battle server accepted the login
    bool isAllUser = false;     // every player is present
    MsgBattleState battleState = MsgBattleState::None;
    // The survival phase last announced (command 69).
    int CurrPhase = 0;

private:
    friend class Util::TSingleton<BattleDataMgr>;
    BattleDataMgr() = default;

    int ownCamp = 0;
    int selfIdUser = 0;
    int battleType = 0;
    const Config::ConfigModeBaseUnit* modeUnit = nullptr;
    std::map<int, CampState> campStates;
};
