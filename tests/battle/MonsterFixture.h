#pragma once
// The actor fixture plus what monsters need: monster rows 1 (speed 3, scale 2), 2 and boss 9 (type 3),
// skill rows 701 (projectile with hit and destroy effects, sounds, warning) and 702 (pitfall), the
// boss-scale and effect globals, mode rows 1 (PvP) and 2 (PvE) over group 5, wave rows and a PvP boss row
// for wave 1; both boards with the lane (0,0) (3000,4000) (3000,10000).
#include "BattleActorFixture.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Trajectory.h"
#include "config/ConfigModeBase.pb.h"
#include "config/ConfigMonster.pb.h"
#include "config/ConfigMonsterGroup.pb.h"
#include "config/ConfigMonsterWave.pb.h"
#include "config/ConfigPvpBoss.pb.h"

namespace Testing {

class MonsterFixture : public BattleActorFixture {
protected:
    void SetUp() override {
        BattleActorFixture::SetUp();
        WriteMonsterTables();
        Engine::ConfigDataGroupBase::DisposeAll();
        data->SetBattleType(1);
    }

    // A world of `camps` camps on the two lanes; battle type `type` (1 PvP, 2 PvE, 1000 melee).
    void MakeLaneWorld(int type = 1, int camps = 2) {
        data->SetBattleType(type);
        world = std::make_unique<Engine::BattleEntity>(camps);
        Quor::MapData map;
        map.row = 1;
        map.column = 2;
        for (Quor::CampData* camp : {&map.campA, &map.campB}) {
            camp->cells = {{0, 0}, {1000, 0}};
            camp->points = {{0, 0}, {3000, 4000}, {3000, 10000}};
            camp->superPoint = {500, 500};
            camp->centerPoint = {1500, 5000};
        }
        world->CreateMap(map, nullptr);
        world->SetCorrectFrameRate(0);
    }

    Quor::Monster* Add(int id, int camp, int instanceId, int hp, int dist) {
        Quor::Monster* m = world->Monsters().Create(id, camp, true);
        m->SetInstanceId(instanceId);
        m->InitInfo(0, hp, dist);
        m->Start();
        return m;
    }

    static Quor::RecordingMonsterView& View(Quor::Monster* m) {
        return *static_cast<Quor::RecordingMonsterView*>(m->View);
    }

    void WriteMonsterTables() {
        Config::ConfigMonster monsters;
        auto* m1 = AddRow(monsters, 1);
        m1->set_speed(3);
        m1->set_scale(2.0f);
        m1->set_high(1.5f);
        m1->set_skin("mon/walk");
        auto* m2 = AddRow(monsters, 2);
        m2->set_speed(5);
        m2->set_scale(1.0f);
        auto* boss = AddRow(monsters, 9);
        boss->set_type(3);
        boss->set_scale(2.0f);
        WritePackaged(monsters);

        // State 21: move speed.
        Config::ConfigState states;
        AddRow(states, 21)->set_statetype(3001);
        WritePackaged(states);

        Config::ConfigSkill skills;
        auto* shot = AddRow(skills, 701);
        shot->set_skin("fx/shot");
        shot->set_hiteffect("fx/hit");
        shot->set_destroyeffect("fx/destroy");
        shot->set_warning("fx/warn");
        shot->set_hitsound(31);
        shot->set_behitsound(32);
        shot->set_spellcastereffect("fx/cast");
        AddRow(skills, 703)->set_skin("fx/far");
        auto* trap = AddRow(skills, 702);
        trap->set_circulationeffect("fx/circle");
        // 704: a particle effect at the cell; 705: an area effect only; 706: a projectile with an area effect.
        AddRow(skills, 704)->set_circulationeffect("fx_ring");
        auto* area = AddRow(skills, 705);
        area->set_aoeeffect("fx_quake");
        area->set_aoeeffecttime(1500);
        auto* both = AddRow(skills, 706);
        both->set_skin("fx/shot");
        both->set_aoeeffect("fx_storm");
        WritePackaged(skills);

        Config::ConfigGlobal globals;
        AddRow(globals, 1)->set_value("3000");
        AddRow(globals, 9)->set_value("1500");
        AddRow(globals, 200002)->set_value("fx/death");
        AddRow(globals, 200100)->set_value("fx/back");
        AddRow(globals, 302000)->set_value("703");
        WritePackaged(globals);

        Config::ConfigModeBase modes;
        for (int id : {1, 2, 1000}) {
            auto* mode = AddRow(modes, id);
            mode->set_increment(20000);
            mode->set_coefficient(1100);
            mode->set_monstergroupid(5);
        }
        WritePackaged(modes);

        Config::ConfigMonsterGroup groups;
        auto group = [&](int id, int groupId, int wave) {
            auto* row = AddRow(groups, id);
            row->set_groupid(groupId);
            row->set_monsterarmy(wave);
        };
        group(1, 5, 2);
        group(2, 5, 1);
        group(3, 5, 2);  // a repeated wave: the first stays
        group(4, 6, 7);
        WritePackaged(groups);

        Config::ConfigMonsterWave waves;
        auto wave = [&](int id, int waveId, int serial, int monster) {
            auto* row = AddRow(waves, id);
            row->set_waveid(waveId);
            row->set_serialnumber(serial);
            row->set_monsterid(monster);
        };
        wave(1, 1, 1, 1);
        wave(2, 1, 2, 2);
        wave(3, 2, 1, 2);
        wave(4, 2, 1, 1);  // a repeated serial number: the first stays
        wave(5, 7, 1, 9);
        WritePackaged(waves);

        Config::ConfigPvpBoss bosses;
        AddRow(bosses, 1)->set_interval(35000);
        AddRow(bosses, 3)->set_interval(5000);
        WritePackaged(bosses);
    }
};

}  // namespace Testing
