#pragma once
// The data of the running battle outside the battle world: battle type and mode row, every player's
// roster from message 1005, the random seed, the local player's user id and camp, the loading
// handshake's readiness flags, the battle run state and the camps' display states. One instance per
// battle: dropped when the battle scene is disposed.
#include "net/messages/MsgHero.h"
#include "util/TSingleton.h"

#include <map>
#include <string>
#include <vector>

namespace Config {
class ConfigModeBaseUnit;
}

namespace Quor {
enum class BattleType : int { PVP = 1, PVE = 2, INVITE = 3, GUIDE1 = 4, GUIDE2 = 5, GUIDE3 = 7, MELEE = 1000 };
}  // namespace Quor

// A camp's display state.
enum class CampState : int { Hide = 0, Mini = 1, HDMini = 2, Normal = 3 };

// The state of the battle run.
enum class MsgBattleState : int { None = 0, Start = 1, Suspend = 2, End = 3 };

class BattleDataMgr : public Util::TSingleton<BattleDataMgr> {
public:
    static constexpr int MeleeBattleType = 1000;
    using HEROINFO = GameMsg::MsgHero::HEROINFO;

    int OwnCamp() const { return ownCamp; }
    void SetOwnCamp(int camp) { ownCamp = camp; }
    // The opponent's camp of a two-player battle.
    int OtherCamp() const { return ownCamp == 0 ? 1 : 0; }
    // The local player's battle user id.
    int SelfIdUser() const { return selfIdUser; }
    void SetSelfIdUser(int id) { selfIdUser = id; }
    int BattleType() const { return battleType; }
    // Stores the battle type, looks up its mode row and loads the waves of its monster group. False (logged)
    // when a battle type other than 0 has no mode row: the battle cannot start, ModeUnit stays null.
    bool SetBattleType(int type);
    // The mode row of the battle type, or null.
    const Config::ConfigModeBaseUnit* ModeUnit() const { return modeUnit; }

    // The rosters and seed of message 1005. Each message adds its rosters to those before it (a roster
    // list too large for one frame comes in several). The local player is the entry whose platform user
    // is selfPsUser (the last one when several match); false (logged) while none matches: the own user
    // id and camp then keep their values and HasSelfRoster stays false.
    bool SetBattleData(const std::vector<HEROINFO>& heroesInfo, int randomSeed);
    // The token answer empties the rosters before a new message 1005.
    void ClearHeroesInfo();
    int RandomSeed() const { return randomSeed; }
    // Whether the rosters hold the local player.
    bool HasSelfRoster() const { return hasSelfRoster; }

    // Normal outside melee battles; otherwise the state stored for the camp (Normal when none). Every
    // monster line asks, so the common answer is inline.
    CampState GetCampState(int camp) const {
        return battleType != MeleeBattleType ? CampState::Normal : StoredCampState(camp);
    }
    void SetCampState(int camp, CampState state) { campStates[camp] = state; }
    void ClearCampStates() { campStates.clear(); }

    // Every player's roster in the order of message 1005.
    std::vector<HEROINFO> HeroesInfo;

    // The local player's platform user text, set by the scene starters before a battle starts.
    std::string selfPsUser;
    bool isCheckToken = false;
    bool isAllUser = false;
    MsgBattleState battleState = MsgBattleState::None;
    int CurrPhase = 0;

private:
    friend class Util::TSingleton<BattleDataMgr>;
    BattleDataMgr() = default;

    CampState StoredCampState(int camp) const;

    int ownCamp = 0;
    int selfIdUser = 0;
    int battleType = 0;
    const Config::ConfigModeBaseUnit* modeUnit = nullptr;
    int randomSeed = 0;
    bool hasSelfRoster = false;
    std::map<int, CampState> campStates;
};
