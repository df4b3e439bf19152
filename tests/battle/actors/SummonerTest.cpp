// Players through their command lines: creation from the rosters, life, energy, kill energy and ranking
// with what reaches Lua, the melee board and the alert; cooldowns and talents from the battle start through
// a talent, a rollback and the catch-up's end.
#include "../BattleActorFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "battle/map/MeleeCells.h"
#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Host::LogType;
using Quor::LuaCmdArg;
using Args = std::vector<LuaCmdArg>;
using Ints = std::vector<int>;

// Builds battles from player rosters, sends the players' command lines and checks both the stored
// state and what is passed on to Lua, the melee board, the floating numbers and the alert. Start
// sets the battle data, makes the world and creates the players; the tests then clear the
// recorders so that only the lines under test are seen. Much of the output is for the own camp
// alone, while opponents' values are stored. Cooldowns are kept as records by frame, so moving the
// world's frame back brings earlier entries back into force.
class SummonerTest : public Testing::BattleActorFixture {
protected:
    // The data must be filled before the players are created from it. The world gets at least two
    // camps, so a single roster leaves camp 1 without a player, which the refusal test relies on.
    void Start(int battleType, std::vector<GameMsg::MsgHero::HEROINFO> rosters) {
        data->SetBattleType(battleType);
        data->HeroesInfo = std::move(rosters);
        MakeWorld(static_cast<int>(data->HeroesInfo.size()) < 2 ? 2 : static_cast<int>(data->HeroesInfo.size()));
        if (battleType == BattleDataMgr::MeleeBattleType) world->CreateMeleeCells();
        world->Summoners().InitSummoners();
    }
    void StartPvp() {
        Start(1, {Roster(0, 7000, {1001, 1002}, {2, 3}, {501, 502}), Roster(1, 7001, {1001}, {1}, {503})});
    }
    void StartMelee() {
        Start(BattleDataMgr::MeleeBattleType, {Roster(0, 7000, {1001}, {1}), Roster(1, 7001, {1001}, {1}),
                                               Roster(2, 7002, {1001}, {1}), Roster(3, 7003, {1001}, {1})});
    }
    // Dereferences the lookup without a check, so it may be used just for camps that received a
    // player.
    Quor::Summoner& Player(int camp) { return *world->Summoners().FindByCamp(camp); }
    // Keeps the calls of one name in the order sent; calls of other names in between are dropped,
    // so order across names has to be checked with lua.Names().
    std::vector<Args> ArgsOf(const char* name) const {
        std::vector<Args> out;
        for (const auto& e : lua.Named(name)) out.push_back(e.args);
        return out;
    }

    Quor::LogicCmdHandler handler;
};

TEST_F(SummonerTest, StartingThePlayersSendsTheirDecksLivesAndTheOwnEnergy) {
    StartPvp();
    Quor::Summoner& own = Player(0);
    EXPECT_EQ(own.Id(), 0);
    EXPECT_EQ(own.IdUser, 7000);
    EXPECT_EQ(own.HeroesLev, (Ints{2, 3}));
    EXPECT_EQ(own.heroesStrLev, (Ints{0, 0}));
    EXPECT_EQ(own.Energy, 100);
    EXPECT_EQ(world->Summoners().AliveCount, 2);
    EXPECT_EQ(world->Summoners().FindByIdUser(7001), &Player(1));
    EXPECT_EQ(world->Summoners().FindByIdUser(1), nullptr);
    // Each entry holds heroes, talents and whether the deck is the own one. Both camps' decks and
    // lives are sent, but energy goes out for the own camp alone.
    EXPECT_EQ(ArgsOf("CmdBattleHeros"),
              (std::vector<Args>{{Ints{1001, 1002}, Ints{501, 502}, true}, {Ints{1001}, Ints{503}, false}}));
    EXPECT_EQ(ArgsOf("CmdShowBattleLife"), (std::vector<Args>{{10, true}, {10, false}}));
    EXPECT_EQ(ArgsOf("CmdRefreshBuyHeroEnergy"), (std::vector<Args>{{100, 10}}));
    // The list holds the costs of talents 501 and 502 in deck order; the position in it is the
    // index used in the talent cooldown calls.
    EXPECT_EQ(ArgsOf("CmdRefreshLaunchTalentEnergy"), (std::vector<Args>{{100, Ints{30, 45}}}));
    EXPECT_EQ(data->GetCampState(1), CampState::Normal);

    lua.entries.clear();
    // A second call must not add players or send the decks again.
    world->Summoners().InitSummoners();  // once per battle
    EXPECT_EQ(world->Summoners().Count(), 2);
    EXPECT_TRUE(lua.entries.empty());
}

TEST_F(SummonerTest, RostersAreCheckedBeforeAnyCampListIsUsed) {
    const struct {
        std::vector<GameMsg::MsgHero::HEROINFO> rosters;
        int summoners;
    } cases[] = {
        {{Roster(0, 1, {1001}, {1}), Roster(0, 2, {1001}, {1})}, 0},  // a camp twice
        {{Roster(0, 1, {1001}, {1}), Roster(5, 2, {1001}, {1})}, 0},  // a camp outside the lists
    };
    for (const auto& c : cases) {
        // A new capture in each pass makes the count of one error belong to that case alone.
        Testing::LogCapture log;
        Start(1, c.rosters);
        // One bad roster stops the whole setup: the valid camp 0 entry gets no player either, and
        // the collection does not count as initialised.
        EXPECT_EQ(world->Summoners().Count(), c.summoners);
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_FALSE(world->Summoners().IsInit());
        // Start builds another world for the next case, so this one is disposed first.
        world->Dispose();
        world.reset();
    }
    // Levels missing from a roster are 1.
    Testing::LogCapture log;
    Start(1, {Roster(0, 1, {1001, 1002, 1003}, {4}), Roster(1, 2, {1001}, {2, 9})});
    // Three heroes with one level give 4, 1, 1. The other roster has one hero and two levels, and
    // the surplus 9 is dropped.
    EXPECT_EQ(Player(0).HeroesLev, (Ints{4, 1, 1}));
    EXPECT_EQ(Player(0).FindHeroLev(1003), 1);
    // A hero that is not in the roster also answers level 1, so the result does not tell whether
    // the player holds it.
    EXPECT_EQ(Player(0).FindHeroLev(4242), 1);
    EXPECT_EQ(Player(1).HeroesLev, (Ints{2}));
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(SummonerTest, MeleeShowsOnlyTheOwnCampAndPvpShowsBoth) {
    StartMelee();
    EXPECT_EQ(data->GetCampState(0), CampState::Normal);
    for (int camp = 1; camp < 4; ++camp) EXPECT_EQ(data->GetCampState(camp), CampState::Hide);
}

TEST_F(SummonerTest, LifeChangesReachLuaTheBoardAndTheAlertAsTheyShould) {
    StartMelee();
    lua.entries.clear();
    // Rows build on each other, since life carries over: camp 0 goes 10, 7, 9, 0. Reordering them
    // would change what counts as a drop or a rise.
    const struct {
        const char* line;
        int life;
        bool sent;
        bool alert;
    } cases[] = {
        {"62,1,0,10", 10, false, false},  // unchanged
        {"62,1,0,7", 7, true, true},      // a drop of the own camp
        {"62,1,0,9", 9, true, false},     // a rise
        {"62,1,0,-4", 0, true, true},     // negative: 0
        {"62,1,1,3", 3, true, false},     // an opponent's drop
    };
    for (const auto& c : cases) {
        lua.entries.clear();
        alert.entries.clear();
        handler.ProcessCmd(c.line);
        // Reads the camp digit straight from the text: in "62,1,0,7" index 5 is the 0 after the
        // second comma. This holds while command number and frame take two digits and one digit.
        const int camp = c.line[5] - '0';
        EXPECT_EQ(Player(camp).Life, c.life) << c.line;
        EXPECT_EQ(lua.Named("CmdShowBattleLife").size(), c.sent ? 1u : 0u) << c.line;
        ASSERT_EQ(alert.entries.size(), c.alert ? 1u : 0u) << c.line;
        if (c.alert) {
            EXPECT_EQ(alert.entries[0].name, "BloodAlert");
            EXPECT_FLOAT_EQ(alert.entries[0].arg, 1.5f);
        }
        EXPECT_EQ(world->MeleeCells()->CellHp(camp), c.sent ? c.life : world->MeleeCells()->CellHp(camp));
    }
    world->SetPlayRender(false);
    alert.entries.clear();
    lua.entries.clear();
    handler.ProcessCmd("62,2,0,-1");  // already 0
    handler.ProcessCmd("62,2,1,1");
    EXPECT_TRUE(alert.entries.empty());
    world->SetPlayRender(true);
    // With rendering back on, life is still 0 and the line changes nothing, so no alert is made up
    // for the time it was off.
    handler.ProcessCmd("62,2,0,0");
    EXPECT_TRUE(alert.entries.empty());
}

TEST_F(SummonerTest, RenderOffStartsNoAlertButUpdatesTheUi) {
    StartPvp();
    world->SetPlayRender(false);
    lua.entries.clear();
    // Life drops from 10 to 4 for the own camp, which would raise the alert if rendering were on.
    handler.ProcessCmd("62,1,0,4");
    EXPECT_TRUE(alert.entries.empty());
    EXPECT_EQ(ArgsOf("CmdShowBattleLife"), (std::vector<Args>{{4, true}}));
}

TEST_F(SummonerTest, EnergyLinesSetTheEnergyAndShowTheGainOverAnExistingCell) {
    StartPvp();
    // The optional last two fields are a cell and the gain. A number appears just when the line is
    // for the own camp and the cell exists on its board; -1 and 42 do not. Negative energy is
    // stored as 0.
    const struct {
        const char* line;
        int energy;
        std::size_t huds;
    } cases[] = {
        {"61,1,0,80", 80, 0},      {"61,1,0,70,-1,5", 70, 0},
        {"61,1,0,90,3,20", 90, 1}, {"61,1,0,95,42,5", 95, 0},  // a cell the own board lacks
        {"61,1,0,-3", 0, 0},       {"61,1,1,50,3,20", 50, 0},  // the opponent's: no number
    };
    for (const auto& c : cases) {
        hud.entries.clear();
        lua.entries.clear();
        handler.ProcessCmd(c.line);
        const int camp = c.line[5] - '0';
        EXPECT_EQ(Player(camp).Energy, c.energy) << c.line;
        EXPECT_EQ(hud.entries.size(), c.huds) << c.line;
        // Energy reaches Lua for the own camp on each line, also where no number is shown.
        EXPECT_EQ(lua.Named("CmdRefreshBuyHeroEnergy").size(), camp == 0 ? 1u : 0u) << c.line;
    }
    handler.ProcessCmd("61,1,0,90,3,20");
    // The last case of the loop left the list empty, so the one entry comes from the line above.
    ASSERT_EQ(hud.entries.size(), 1u);
    EXPECT_EQ(hud.entries[0].text, "Energy20");
    EXPECT_NEAR(hud.entries[0].position.x, 3.0f, 1e-5);  // cell 3, raised by 0.5
    EXPECT_NEAR(hud.entries[0].position.y, 0.5f, 1e-5);
    // The recorder still holds calls from before, so the latest one is taken.
    EXPECT_EQ(ArgsOf("CmdRefreshLaunchTalentEnergy").back(), (Args{90, Ints{30, 45}}));

    // While a catch-up runs without rendering the energy changes but no number is shown.
    world->SetPlayRender(false);
    hud.entries.clear();
    handler.ProcessCmd("61,2,0,60,3,20");
    EXPECT_EQ(Player(0).Energy, 60);
    EXPECT_TRUE(hud.entries.empty());
    world->SetPlayRender(true);

    // With the own camp 1 the number follows it, over the own board's cell: the other camp's gain shows none.
    data->SetOwnCamp(1);
    hud.entries.clear();
    handler.ProcessCmd("61,3,0,75,3,20");
    EXPECT_TRUE(hud.entries.empty());
    handler.ProcessCmd("61,3,1,75,3,15");
    ASSERT_EQ(hud.entries.size(), 1u);
    EXPECT_EQ(hud.entries[0].text, "Energy15");
    EXPECT_NEAR(hud.entries[0].position.x, 3.0f, 1e-5);
}

TEST_F(SummonerTest, KillEnergyIsShownAgainstThePhaseRow) {
    StartPvp();
    lua.entries.clear();
    // The energy is stored even though there is no limit to show it against; the later calls can
    // then use it.
    handler.ProcessCmd("28,1,0,40");  // no phase row yet: nothing sent
    EXPECT_EQ(Player(0).KillMonsterEnergy, 40);
    EXPECT_TRUE(lua.entries.empty());
    handler.ProcessCmd("69,1,2");  // phase 2, from the camp field
    EXPECT_EQ(data->CurrPhase, 2);
    handler.ProcessCmd("28,1,0,40");  // unchanged
    handler.ProcessCmd("28,1,0,55");
    handler.ProcessCmd("28,1,1,70");  // the opponent's: stored silently
    EXPECT_EQ(Player(1).KillMonsterEnergy, 70);
    // The 250 is the limit that goes with phase 2. The value 40 goes out once although two lines
    // carried it, and the opponent's 70 does not appear.
    EXPECT_EQ(ArgsOf("CmdMeleeMonsterEnergy"), (std::vector<Args>{{40, 250}, {55, 250}}));
}

TEST_F(SummonerTest, AKnockOutIsCountedOnceAndRestylesTheBoardForOpponents) {
    StartMelee();
    lua.entries.clear();
    handler.ProcessCmd("67,10,2,4,0");  // camp 2 out, by the own camp
    EXPECT_EQ(world->Summoners().AliveCount, 3);
    // The board marks a knock-out by the own camp as 1 and one by another camp as 2, as camps 3
    // and 0 show below.
    EXPECT_EQ(world->MeleeCells()->KoState(2), 1);
    EXPECT_EQ(world->MeleeCells()->StyleAliveCount(), 3);
    EXPECT_EQ(ArgsOf("CmdMeleeKill"), (std::vector<Args>{{2}}));
    handler.ProcessCmd("67,11,2,3,0");  // corrected: still one knock-out
    // The ranking moves from 4 to 3, but the camp was already out, so the count of the living is
    // not lowered again.
    EXPECT_EQ(world->Summoners().AliveCount, 3);
    EXPECT_EQ(Player(2).Ranking, 3);
    handler.ProcessCmd("67,11,2,3,0");  // unchanged
    // One notice came from the knock-out and one from the corrected ranking; the repeated line
    // adds none.
    EXPECT_EQ(ArgsOf("CmdMeleeKill").size(), 2u);
    handler.ProcessCmd("67,12,3,2,1");  // camp 3 out, by camp 1
    EXPECT_EQ(world->MeleeCells()->KoState(3), 2);
    // The kill was camp 1's, so the own player is sent no further notice.
    EXPECT_EQ(ArgsOf("CmdMeleeKill").size(), 2u);
    handler.ProcessCmd("67,13,0,1,1");  // the own camp: counted and marked, no restyle, no kill
    EXPECT_EQ(world->Summoners().AliveCount, 1);
    EXPECT_EQ(world->MeleeCells()->KoState(0), 2);
    // The style count stays at 2 from the knock-out before, while AliveCount has gone down to 1:
    // losing the own camp does not restyle the board.
    EXPECT_EQ(world->MeleeCells()->StyleAliveCount(), 2);
    std::vector<Quor::Summoner*> alive;
    std::vector<int> camps;
    world->Summoners().GetOtherAliveCamps(alive, camps);
    // Camps 2, 3 and 0 are out, which leaves camp 1 as the sole other camp alive.
    EXPECT_EQ(camps, (Ints{1}));
    handler.ProcessCmd("68,14,3");
    EXPECT_EQ(world->MeleeCells()->SelectedCamp(), 3);
}

TEST_F(SummonerTest, CooldownsRunFromTheBattleStartThroughATalentARollbackAndTheCatchUpsEnd) {
    StartPvp();
    int flags = 0;
    // Counts just flag 2002, the one raised by a talent launch, so other guide flags cannot
    // disturb the totals.
    struct Listener {
        int* count;
        void On(int flag) { *count += flag == 2002 ? 1 : 0; }
    } listener{&flags};
    auto& dispatcher = Engine::EventDispatcher::Global();
    dispatcher.Regist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, Act<int>(&listener, &Listener::On));

    lua.entries.clear();
    world->Summoners().StartSummonersSkill();
    // One public cooldown, then a cooldown and an energy refresh for each of the two talents. The
    // order is part of the check.
    EXPECT_EQ(lua.Names(), (std::vector<std::string>{"CmdRefreshPublicCdTime", "CmdRefreshTalentCdTime",
                                                     "CmdRefreshLaunchTalentEnergy", "CmdRefreshTalentCdTime",
                                                     "CmdRefreshLaunchTalentEnergy"}));
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{0, 3000}}));
    // The arguments are talent index, elapsed time and full length, in milliseconds.
    EXPECT_EQ(ArgsOf("CmdRefreshTalentCdTime"), (std::vector<Args>{{0, 0, 8000}, {1, 0, 12000}}));
    // The opponent recorded its cooldown silently.
    EXPECT_EQ(Player(1).SkillComp->LaunchInfo(0)->Time(), 5000);

    // 1.5 s later the talent 502 is launched: its elapsed time counts from then.
    world->SetCorrectFrameRate(15);
    lua.entries.clear();
    Player(0).SkillComp->RefreshOwnerCdUI();
    // Elapsed time from the battle start runs one second behind the frames: frame 15 is 1500 ms
    // and shows 500, and frame 10 shows 0.
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{500, 3000}}));
    world->SetCorrectFrameRate(10);
    lua.entries.clear();
    Player(0).SkillComp->RefreshOwnerCdUI();
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{0, 3000}}));
    world->SetCorrectFrameRate(20);
    lua.entries.clear();
    handler.ProcessCmd("45,20,0,502");
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{0, 3000}}));
    // Talent 502 is index 1. Its cooldown restarts along with the public one, and nothing is sent
    // for talent 501, which was not launched.
    EXPECT_EQ(ArgsOf("CmdRefreshTalentCdTime"), (std::vector<Args>{{1, 0, 12000}}));
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(Player(0).SkillComp->PubCd().FrameRate(), 20);

    // A rollback before the talent: the records answer their earlier entries, and the catch-up's end
    // (64 with state 2, through its processor) reports those; its start reports nothing.
    world->SetCorrectFrameRate(18);
    // Frame 18 lies before the launch at frame 20, so that record is gone and the entry from the
    // battle start at frame 0 answers again.
    EXPECT_EQ(Player(0).SkillComp->PubCd().FrameRate(), 0);
    EXPECT_EQ(Player(0).SkillComp->LaunchInfo(1)->FrameRate(), 0);
    // 7000 is the user id in camp 0's roster, which makes that player the one playing here.
    data->SetSelfIdUser(7000);
    lua.entries.clear();
    handler.ProcessCmd("64,18,1");
    EXPECT_TRUE(ArgsOf("CmdRefreshPublicCdTime").empty());
    handler.ProcessCmd("64,18,2");
    EXPECT_TRUE(world->IsPlayRender());
    // 1800 ms less the one-second lag gives 800, the same for the public cooldown and both
    // talents, since all count from the battle start again.
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{800, 3000}}));
    EXPECT_EQ(ArgsOf("CmdRefreshTalentCdTime"), (std::vector<Args>{{0, 800, 8000}, {1, 800, 12000}}));

    // A talent the player lacks: the error, the public cooldown and the flag, no talent cooldown.
    Testing::LogCapture log;
    lua.entries.clear();
    handler.ProcessCmd("45,18,0,999");
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"释放天赋技能错误:999"});
    EXPECT_EQ(lua.Names(), std::vector<std::string>{"CmdRefreshPublicCdTime"});
    // The flag goes out even though the talent was not found, so the count rises from 1 to 2.
    EXPECT_EQ(flags, 2);

    // Replacing a talent: the deck goes to Lua again and the new row's cooldown starts.
    lua.entries.clear();
    handler.ProcessCmd("47,18,0,501,503");
    // The new talent takes the slot of the old one, so 502 keeps index 1; the costs follow the
    // same order, with 60 replacing 30.
    EXPECT_EQ(Player(0).InitiativeTalentId, (Ints{503, 502}));
    EXPECT_EQ(Player(0).SkillComp->TalentsCost, (Ints{60, 45}));
    EXPECT_EQ(ArgsOf("CmdBattleHeros"), (std::vector<Args>{{Ints{1001, 1002}, Ints{503, 502}, true}}));
    // The replaced slot starts at 0 of 5000 ms, the length that belongs to talent 503; slot 1 is
    // not sent again.
    EXPECT_EQ(ArgsOf("CmdRefreshTalentCdTime"), (std::vector<Args>{{0, 0, 5000}}));
    lua.entries.clear();
    handler.ProcessCmd("47,18,0,501,502");  // no longer held: nothing, no log
    EXPECT_TRUE(lua.entries.empty());
    // The single error is still the one from the unknown talent 999; the capture has been open
    // since then.
    EXPECT_EQ(log.Count(LogType::Error), 1);
    // A newly built delegate with the same object and method stands for the registered one. The
    // listener is a local, so it must be gone from the global dispatcher before the test returns.
    dispatcher.UnRegist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, Act<int>(&listener, &Listener::On));
}

TEST_F(SummonerTest, PlayerLinesForACampWithoutAPlayerAreRefused) {
    // One roster in a world of two camps: camp 1 exists but has no player, and the lines below all
    // address it.
    Start(1, {Roster(0, 7000, {1001}, {1})});
    for (const char* line : {"28,1,1,5", "45,1,1,501", "47,1,1,501,502", "61,1,1,5", "62,1,1,5", "67,1,1,2,0"}) {
        Testing::LogCapture log;
        handler.ProcessCmd(line);
        // Exactly one error is expected for each line, quoting it in full, so a handler that
        // logged a second message of its own would fail here.
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{std::string("process cmd error:") + line});
    }
}

}  // namespace
