/*
 * Replays monster, wave and boss lines on the battle world's monster collection and passes the own
 * camp's boss display to Lua. CmdAddMonster gives each monster its instance id, and the later
 * lines find it again through FindMonster by camp and that id. A line whose monster is not found
 * is dropped silently. How much a line does also depends on the camp's state: HP and state values
 * need Normal, while movement stops only for Hide.
 */
#include "battle/commands/CmdMonsterProcessers.h"

#include "battle/actors/MonsterCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/LuaCommandSink.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigMonsterUnit.pb.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

namespace {

MonsterCollection* Monsters() {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world ? &world->Monsters() : nullptr;
}

// Null covers both a missing world and an unknown id, so callers need one check.
Monster* FindMonster(int camp, int instanceId) {
    MonsterCollection* monsters = Monsters();
    return monsters ? monsters->FindActiveEntityByInstanceId(camp, instanceId) : nullptr;
}

CampState StateOf(int camp) { return BattleDataMgr::Instance()->GetCampState(camp); }

}  // namespace

void CmdAddMonster::OnProcess(std::span<const int> args) {
    MonsterCollection* monsters = Monsters();
    const auto* row = Engine::ConfigDataGroup<Config::ConfigMonsterUnit>::Instance()->Get(args[2]);
    // A monster id without a row is refused: the monster would carry no configuration.
    if (!monsters || !row) {
        LogProcessError();
        return;
    }
    Monster* monster = monsters->Create(args[2], Camp(), true);
    if (!monster) {
        LogProcessError();
        return;
    }
    // Instance id, HP and distance are in place before Start runs.
    monster->SetInstanceId(args[3]);
    monster->InitInfo(0, args[4], args[5]);
    monster->Start();
    // A boss's arrival resets the PVP creator's boss time to 0; without that creator nothing is
    // reset.
    if (row->type() == Monster::BossType) {
        if (PVPMonsterCreator* creator = monsters->PvpCreator()) creator->SetBossGenerateTime(0);
    }
}

void CmdDeleteMonster::OnProcess(std::span<const int> args) {
    Monster* monster = FindMonster(Camp(), args[2]);
    if (!monster) return;
    // The effect needs the monster, so it plays before Recycle gives the monster back.
    monster->PlayDeathFX();
    Monsters()->Recycle(monster, false);
}

void CmdModMonsterHp::OnProcess(std::span<const int> args) {
    if (StateOf(Camp()) != CampState::Normal) return;
    Monster* monster = FindMonster(Camp(), args[2]);
    if (!monster) return;
    // The HP is an absolute value, not a difference: with args[3] = 70 and args[7] = 30, HP is set
    // to 70 and 30 goes to DamageHp.
    monster->SetHp(args[3]);
    monster->DamageHp(args[7], args[4] == 1);
}

void CmdModMonsterDist::OnProcess(std::span<const int> args) {
    // Looser than the HP check: monsters of a Mini camp still move.
    if (StateOf(Camp()) == CampState::Hide) return;
    Monster* monster = FindMonster(Camp(), args[2]);
    if (!monster) return;
    monster->SetMoveDist(args[3]);
}

void CmdUpdateMonsterBuff::OnProcess(std::span<const int> args) {
    if (StateOf(Camp()) != CampState::Normal) return;
    Monster* monster = FindMonster(Camp(), args[2]);
    if (!monster) return;
    monster->States().UpdateStateValue(args[3], args[4]);
}

void CmdWaveBoss::OnProcess(std::span<const int> args) {
    MonsterCollection* monsters = Monsters();
    if (!monsters) return;
    // The PVP creator takes precedence; the PVE one is asked only when there is none, and it
    // ignores the boss id.
    if (PVPMonsterCreator* pvp = monsters->PvpCreator()) {
        pvp->PlayWaveBossAppear(Camp(), args[2]);
    } else if (PVEMonsterCreator* pve = monsters->PveCreator()) {
        pve->PlayWaveAppear(Camp());
    }
}

void CmdAppearBoss::OnProcess(std::span<const int> args) {
    if (Camp() != BattleDataMgr::Instance()->OwnCamp()) return;
    LuaCommandSink::Call("CmdSetBossInfo", {args[2]});
    LuaCommandSink::Call("CmdShowBossGenerateTime", {args[3], args[4]});
    LuaCommandSink::Call("CmdDisplayBossCd");
}

}  // namespace Quor
