#pragma once
// A battle world over real table files for the actor tests: heroes 1001 and 1002, a few state rows, talent
// rows, the globals and purchase costs; two 4 x 2 boards; the recording Lua sink, effect pool, alert, HUD
// and sound installed as the running ports.
#include "battle/actors/HeroCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleAlert.h"
#include "battle/ports/BattleScenePorts.h"
#include "battle/ports/LuaCommandSink.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHero.pb.h"
#include "config/ConfigHeroProduce.pb.h"
#include "config/ConfigModeBase.pb.h"
#include "config/ConfigSkill.pb.h"
#include "config/ConfigState.pb.h"
#include "config/ConfigSurvivalModePhases.pb.h"
#include "config/TableFixture.h"
#include "engine/battleworld/BattleEntity.h"

#include <initializer_list>
#include <memory>

namespace Testing {

// State rows: 11 tint of 4 entries with effect "fx/stun" (type 3006), 12 tint of 1 entry (type 2001),
// 13 skin with effect "fx/glow" (type 1001), 14 a second tint of 5 entries (type 2002), 15 same type as 11
// with effect "fx/other", 16 stand (type 3007) without effect, 17 tint of 4 entries (type 2003).
class BattleActorFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        WriteTables();
        data->SetBattleType(1);
        data->SetOwnCamp(0);
        data->ClearCampStates();
        data->HeroesInfo.clear();
        data->CurrPhase = 0;
        ports.lua = &lua;
        ports.fx = &fx;
        ports.uiFx = &uiFx;
        ports.alert = &alert;
        ports.hud = &hud;
        ports.sound = &sound;
        Quor::SetRunningPorts(&ports);
    }
    void TearDown() override {
        if (world) world->Dispose();
        world.reset();
        Quor::SetRunningPorts(nullptr);
        data->SetBattleType(0);
        data->SetOwnCamp(0);
        data->ClearCampStates();
        data->HeroesInfo.clear();
        TableFixture::TearDown();
    }

    // Boards of 4 columns and 2 rows, cells 1 unit apart; board A at y 0, board B at y 10.
    void MakeWorld(int camps = 2) {
        world = std::make_unique<Engine::BattleEntity>(camps);
        Quor::MapData map;
        map.row = 2;
        map.column = 4;
        map.mapPos = {1500, 5000};
        for (int i = 0; i < 8; ++i) {
            map.campA.cells.push_back({(i % 4) * 1000, (i / 4) * 1000});
            map.campB.cells.push_back({(i % 4) * 1000, 10000 + (i / 4) * 1000});
        }
        world->CreateMap(map, nullptr);
        world->SetCorrectFrameRate(0);
    }

    static GameMsg::MsgHero::HEROINFO Roster(int camp, int idUser, std::initializer_list<std::uint32_t> heroes,
                                             std::initializer_list<std::uint32_t> levels,
                                             std::initializer_list<std::uint32_t> talents = {}) {
        GameMsg::MsgHero::HEROINFO info;
        info.Iduser = static_cast<std::uint32_t>(idUser);
        info.Camp = static_cast<std::uint32_t>(camp);
        info.Life = 10;
        info.Money = 100;
        info.HeroTypeId = heroes;
        info.HeroLev = levels;
        info.InitiativeTalentId = talents;
        return info;
    }

    void WriteTables() {
        Config::ConfigHero heroes;
        for (int id : {1001, 1002}) {
            auto* row = AddRow(heroes, id);
            row->set_high(2.0f);
            row->set_scale(1.0f);
        }
        WritePackaged(heroes);

        Config::ConfigState states;
        auto state = [&](int id, int type, const char* effect, std::initializer_list<int> discolor, int skin) {
            auto* row = AddRow(states, id);
            row->set_statetype(type);
            row->set_stateeffect(effect);
            for (int c : discolor) row->add_discolor(c);
            row->set_skinid(skin);
        };
        state(11, 3006, "fx/stun", {0x1FF, 0x22, 0x33, 0x44}, 0);
        state(12, 2001, "", {7}, 0);
        state(13, 1001, "fx/glow", {}, 5);
        state(14, 2002, "", {9, 8, 7, 6, 5}, 0);
        state(17, 2003, "", {255, 220, 0, 255}, 0);  // the attack-speed buff's colour list
        state(15, 3006, "fx/other", {}, 0);
        state(16, 3007, "", {}, 0);
        WritePackaged(states);

        Config::ConfigFxProperty fxRows;
        auto* fxRow = AddRow(fxRows, 1);
        fxRow->set_path("fx/stun");
        fxRow->set_background("fx/stun_bg");
        WritePackaged(fxRows);

        Config::ConfigSkill skills;
        auto* talentA = AddRow(skills, 501);
        talentA->set_expendsp(30);
        talentA->set_triggerparam(8000);
        auto* talentB = AddRow(skills, 502);
        talentB->set_expendsp(45);
        talentB->set_triggerparam(12000);
        auto* talentC = AddRow(skills, 503);
        talentC->set_expendsp(60);
        talentC->set_triggerparam(5000);
        WritePackaged(skills);

        Config::ConfigGlobal globals;
        AddRow(globals, 7)->set_value("3000");
        for (int id : {200000, 200001, 200003, 200200, 200201, 200202})
            AddRow(globals, id)->set_value("fx/g" + std::to_string(id));
        WritePackaged(globals);

        Config::ConfigHeroProduce produce;
        for (int i = 1; i <= 5; ++i) AddRow(produce, i)->set_spend(10 * i);
        WritePackaged(produce);

        // Mode rows of the battle types the tests use; no monster group.
        Config::ConfigModeBase modes;
        for (int id : {1, 2, 4, 5, 7, 1000}) AddRow(modes, id);
        WritePackaged(modes);

        Config::ConfigSurvivalModePhases phases;
        AddRow(phases, 2)->set_poptrigger(250);
        WritePackaged(phases);
    }

    BattleDataMgr* data = BattleDataMgr::Instance();
    std::unique_ptr<Engine::BattleEntity> world;
    Quor::RecordingLuaCommands lua;
    Quor::NullFxManager fx;
    Quor::RecordingUiEffects uiFx;
    Quor::RecordingBattleAlert alert;
    Quor::RecordingBattleHud hud;
    Quor::RecordingSoundPlayer sound;
    // The running ports of the test: the recording forms above; the other ports null.
    Quor::BattleScenePorts ports;
};

}  // namespace Testing
