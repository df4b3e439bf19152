// The hero command lines through the command handler: creation by each number with its effects and the
// buy count, refusals, cell swaps, deletion, hero states, the hero counts sent to Lua and touch pick-up.
#include "../BattleActorFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/actors/Hero.h"
#include "battle/actors/SummonerCollection.h"
#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "host/RenderCamera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Host::LogType;
using Quor::Hero;

// The tests feed text lines to one handler and check the board, the effects, the Lua calls and the
// events that follow. Start is called by each test, not by SetUp, because the battle type differs
// between tests and has to be set before the world is made.
class CmdHeroTest : public Testing::BattleActorFixture {
protected:
    // The Lua record is emptied last, so calls made while the world and the summoners were set up
    // do not count in the tests.
    void Start(int battleType = 1) {
        data->SetBattleType(battleType);
        data->HeroesInfo = {Roster(0, 7000, {1001, 1002, 1003}, {2, 3, 1}), Roster(1, 7001, {1001}, {1})};
        MakeWorld();
        world->Summoners().InitSummoners();
        lua.entries.clear();
    }
    // Dereferences the lookup without a check, so Start must have run and the camp must be 0 or 1,
    // the two in the roster.
    Quor::Summoner& Player(int camp) { return *world->Summoners().FindByCamp(camp); }
    // Gives null for an empty cell, and also for a cell whose hero has been disabled but not yet
    // removed.
    Hero* OnCell(int camp, int cell) { return world->Heroes().FindByCellId(camp, cell); }

    Quor::LogicCmdHandler handler;
};

TEST_F(CmdHeroTest, EachCreatingNumberPlacesTheHeroAndPlaysItsEffects) {
    // From the third field on, a creation line holds camp, hero id, instance id, star and cell.
    // Number 1 has one more field: with 0 the creation counts as a buy, with 1 it does not and
    // plays other effects.
    const struct {
        const char* line;
        std::vector<std::string> effects;
        std::vector<Engine::RenderLayer> layers;
        int buyCount;
    } cases[] = {
        {"1,120,0,1001,57,1,4,0", {"fx/g200001"}, {Engine::RenderLayer::RL_Effect}, 1},
        {"1,120,0,1001,57,1,4,1",
         {"fx/g200200", "fx/g200201"},
         {Engine::RenderLayer::RL_Effect, Engine::RenderLayer::RL_BkgEffect},
         0},
        {"2,120,0,1001,57,1,4",
         {"fx/g200000", "fx/g200003"},
         {Engine::RenderLayer::RL_Effect, Engine::RenderLayer::RL_BkgEffect},
         0},
        {"3,120,0,1001,57,1,4", {"fx/g200001"}, {Engine::RenderLayer::RL_Effect}, 0},
        {"6,120,0,1001,57,1,4", {"fx/g200001"}, {Engine::RenderLayer::RL_Effect}, 0},
    };
    for (const auto& c : cases) {
        // Every case gets its own world, so cell 4 is free and the buy count starts again; the
        // world is disposed of at the end of the pass for the same reason.
        Start();
        fx.Reset();
        handler.ProcessCmd(c.line);
        Hero* hero = OnCell(0, 4);
        ASSERT_NE(hero, nullptr) << c.line;
        EXPECT_EQ(hero->Id(), 1001);
        EXPECT_EQ(hero->InstanceId(), 57);
        EXPECT_EQ(hero->StarLevel, 1);
        EXPECT_EQ(hero->StrengthLevel, 0);
        EXPECT_EQ(hero->CampType(), 0);
        EXPECT_EQ(hero->ViewPos, (Host::Vector3{0, 1, 0}));  // cell 4: first of the second row
        EXPECT_EQ(fx.Paths(), c.effects) << c.line;
        // Bounded by both sizes, so a wrong number of effects fails in the path comparison above
        // and does not index past the shorter list.
        for (std::size_t i = 0; i < fx.Plays().size() && i < c.layers.size(); ++i) {
            EXPECT_EQ(fx.Plays()[i]->layer, c.layers[i]) << c.line;
            EXPECT_EQ(fx.Plays()[i]->position, hero->ViewPos);
            EXPECT_FALSE(fx.Plays()[i]->loop);
        }
        EXPECT_EQ(Player(0).BuyHeroCount, c.buyCount) << c.line;
        world->Dispose();
        world.reset();
    }
}

TEST_F(CmdHeroTest, ABuyOnAHiddenCampCreatesTheHeroWithoutEffectsOrPrice) {
    data->SetOwnCamp(0);
    Start(BattleDataMgr::MeleeBattleType);
    // Without a hidden camp 1 the checks below would not test what they are meant to, so the test
    // stops here if the state differs.
    ASSERT_EQ(data->GetCampState(1), CampState::Hide);
    // The last field is 0, which on a shown camp would play an effect and raise the buy count to
    // 1. Here only the hero itself is created, on cell 3.
    handler.ProcessCmd("1,5,1,1001,9,2,3,0");
    ASSERT_NE(OnCell(1, 3), nullptr);
    EXPECT_TRUE(fx.Plays().empty());
    EXPECT_EQ(Player(1).BuyHeroCount, 0);
    EXPECT_TRUE(lua.Named("CmdRefreshHeroCount").empty());
}

TEST_F(CmdHeroTest, AHeroWithoutARowOrACellTheBoardLacksIsRefused) {
    Start();
    // The board has cells 0 to 7, so 8 is the first one past the end; -1 and 99 try both sides of
    // the range with other creating numbers.
    for (const char* line : {"1,1,0,9999,5,1,4,0", "1,1,0,1001,5,1,8,0", "2,1,0,1001,5,1,-1", "3,1,1,1002,5,1,99"}) {
        // A new capture for each line, so the comparison proves that exactly one error was logged
        // and that it quotes the whole command line.
        Testing::LogCapture log;
        handler.ProcessCmd(line);
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{std::string("process cmd error:") + line});
    }
    EXPECT_EQ(world->Heroes().GetCampActiveCount(), 0);
    EXPECT_TRUE(fx.Plays().empty());
}

TEST_F(CmdHeroTest, TheOwnCampsHeroCountsGoToLuaPerDeckType) {
    Start();
    handler.ProcessCmd("1,1,0,1001,1,1,0,0");
    handler.ProcessCmd("1,1,0,1001,2,1,1,0");
    handler.ProcessCmd("1,1,0,1002,3,1,2,0");
    handler.ProcessCmd("1,1,1,1001,4,1,2,0");  // the opponent's: not counted, not sent
    const auto counts = lua.Named("CmdRefreshHeroCount");
    // One message for each creation in the own camp, so three for four lines.
    ASSERT_EQ(counts.size(), 3u);
    // The counts follow the deck order 1001, 1002, 1003: two, one and none on the board.
    EXPECT_EQ(std::get<std::vector<int>>(counts.back().args.at(0)), (std::vector<int>{2, 1, 0}));
    // The buy price of the next purchase follows the count.
    const auto price = lua.Named("CmdRefreshBuyHeroEnergy");
    ASSERT_EQ(price.size(), 3u);
    EXPECT_EQ(std::get<int>(price.back().args.at(1)), 40);
}

TEST_F(CmdHeroTest, ACellSwapMovesBothHeroesOrNeither) {
    Start();
    handler.ProcessCmd("1,1,0,1001,1,1,0,0");
    handler.ProcessCmd("1,1,0,1002,2,1,5,0");
    Hero* a = OnCell(0, 0);
    Hero* b = OnCell(0, 5);
    std::vector<int> events;
    // Packs event and camp into one number, so a single list shows both the order and the camp:
    // 252 * 10 + 0 = 2520 for the active change and 2510 for the linked line.
    struct Listener {
        std::vector<int>* out;
        void Active(int camp) { out->push_back(252 * 10 + camp); }
        void Linked(int camp) { out->push_back(251 * 10 + camp); }
    } listener{&events};
    auto& dispatcher = Engine::EventDispatcher::Global();
    dispatcher.Regist(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE, Act<int>(&listener, &Listener::Active));
    dispatcher.Regist(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE,
                      Act<int>(&listener, &Listener::Linked));
    // Swaps cells 0 and 5 of camp 0.
    handler.ProcessCmd("4,2,0,0,5");
    EXPECT_EQ(a->CellId, 5);
    EXPECT_EQ(b->CellId, 0);
    // Rows are four cells wide, so cell 5 lies at x = 5 % 4 = 1 and y = 5 / 4 = 1; the view
    // position moves together with the cell id.
    EXPECT_EQ(a->ViewPos, (Host::Vector3{1, 1, 0}));
    // Each event is raised once for the swap, not once per hero, with the active change first.
    EXPECT_EQ(events, (std::vector<int>{2520, 2510}));

    Testing::LogCapture log;
    events.clear();
    // Cell 7 is empty, so the swap is refused as a whole: the hero on cell 5 stays and no event is
    // raised.
    handler.ProcessCmd("4,3,0,5,7");
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"process cmd error:4,3,0,5,7"});
    EXPECT_EQ(a->CellId, 5);
    EXPECT_TRUE(events.empty());
    // The dispatcher is global and the listener is local to this test, so both handlers have to be
    // taken out before the listener goes out of scope.
    dispatcher.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE, Act<int>(&listener, &Listener::Active));
    dispatcher.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE,
                        Act<int>(&listener, &Listener::Linked));
}

TEST_F(CmdHeroTest, ADeletedHeroIsDisabledAtOnceAndGoneAfterTheNextTick) {
    Start();
    handler.ProcessCmd("1,1,0,1001,11,1,0,0");
    Hero* hero = OnCell(0, 0);
    Testing::LogCapture log;
    handler.ProcessCmd("5,1,0,99");  // no such hero: nothing
    // Instance ids are looked up within a camp: 11 exists in camp 0 only, so this line finds
    // nothing.
    handler.ProcessCmd("5,1,1,11");  // the other camp's instance ids
    EXPECT_TRUE(hero->Enable());
    handler.ProcessCmd("5,1,0,11");
    EXPECT_FALSE(hero->Enable());
    EXPECT_EQ(OnCell(0, 0), nullptr);
    // The disabled hero is already hidden from the cell lookup but still held by the collection;
    // the next frame removes it and sets its cell to -1.
    EXPECT_EQ(world->Heroes().Count(), 1);
    world->SetCorrectFrameRate(1);
    EXPECT_EQ(world->Heroes().Count(), 0);
    EXPECT_EQ(hero->CellId, -1);
    // Deleting an unknown instance is silently ignored, unlike a refused creation or swap.
    EXPECT_EQ(log.Count(LogType::Error), 0);
    // Counts sent at the deletion (the hero disabled) no longer hold it.
    EXPECT_EQ(std::get<std::vector<int>>(lua.Named("CmdRefreshHeroCount").back().args.at(0)),
              (std::vector<int>{0, 0, 0}));
}

TEST_F(CmdHeroTest, HeroStateLinesReachTheHeroOnlyOnAShownCamp) {
    Start(BattleDataMgr::MeleeBattleType);
    handler.ProcessCmd("1,1,0,1001,11,1,0,0");
    handler.ProcessCmd("1,1,1,1001,12,1,0,0");
    // After the camp come the instance id, which is the first 11, then the state field, the second
    // 11, and its value 3. The value is read back below under state 3006.
    handler.ProcessCmd("7,2,0,11,11,3");
    handler.ProcessCmd("7,2,1,12,11,3");
    handler.ProcessCmd("8,2,0,99,11,3");  // no such hero
    EXPECT_EQ(OnCell(0, 0)->States().StateValue(3006), 3);
    EXPECT_TRUE(OnCell(0, 0)->IsFixtureState);
    // The hero of the hidden camp exists, but its state line was dropped, so the value is still 0.
    EXPECT_EQ(OnCell(1, 0)->States().StateValue(3006), 0);
    // A value of 0 clears the state again and releases the fixture flag.
    handler.ProcessCmd("8,3,0,11,11,0");
    EXPECT_FALSE(OnCell(0, 0)->IsFixtureState);
}

TEST_F(CmdHeroTest, ATouchPicksTheOwnHeroUnderItUpToTheExactEdge) {
    Start();
    handler.ProcessCmd("1,1,0,1001,11,1,5,0");  // at (1, 1)
    handler.ProcessCmd("1,1,1,1001,12,1,0,0");  // at (0, 10), the opponent's
    // One pixel per 0.01 world unit, origin in the lower left.
    Host::RenderCamera camera;
    // Half the height is 3 units, so 600 pixels show 6 units, or 0.01 per pixel; 800 pixels show 8
    // units. Centred on (4, 3), the view runs from (0, 0) to (8, 6).
    camera.position = {4, 3, -10};
    camera.orthographicSize = 3;
    world->Heroes().SetTouchCamera(&camera, 800, 600);
    auto screen = [&](float x, float y) { return camera.WorldToScreenPoint({x, y, 0}, 800, 600); };

    struct Pick {
        bool picked;
        Hero* hero;
        Host::Vector3 offset;
    };
    struct Listener {
        std::vector<Pick> picks;
        void On(bool picked, Hero* hero, Host::Vector3 offset) { picks.push_back({picked, hero, offset}); }
    } listener;
    auto& dispatcher = Engine::EventDispatcher::Global();
    const Act<bool, Hero*, Host::Vector3> handlerFn(&listener, &Listener::On);
    dispatcher.Regist(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, handlerFn);

    // Feeds one pointer event and then runs one update, so any pick it causes has reached the
    // listener before the next check.
    auto press = [&](Host::WindowEventType type, Host::Vector3 at) {
        Host::WindowEvent e;
        e.type = type;
        e.x = at.x;
        e.y = at.y;
        world->Heroes().OnWindowEvent(e);
        world->Heroes().Update(0.02f);
    };
    Hero* own = OnCell(0, 5);
    press(Host::WindowEventType::PointerUp, screen(1, 1));  // nothing held: nothing
    EXPECT_TRUE(listener.picks.empty());
    // The hero at (1, 1) is picked within 0.75 units on each axis, so the right edge is x = 1.75
    // and 1.76 misses it by a single pixel.
    press(Host::WindowEventType::PointerDown, screen(1.76f, 1));  // just outside
    EXPECT_TRUE(listener.picks.empty());
    press(Host::WindowEventType::PointerDown, screen(0, 10));  // the opponent's hero
    EXPECT_TRUE(listener.picks.empty());
    press(Host::WindowEventType::PointerDown, screen(1.75f, 0.25f));  // the corner of the square
    ASSERT_EQ(listener.picks.size(), 1u);
    EXPECT_TRUE(listener.picks[0].picked);
    EXPECT_EQ(listener.picks[0].hero, own);
    // The offset is the touch point minus the hero position: 1.75 - 1 = 0.75 and 0.25 - 1 = -0.75.
    EXPECT_NEAR(listener.picks[0].offset.x, 0.75f, 1e-4);
    EXPECT_NEAR(listener.picks[0].offset.y, -0.75f, 1e-4);
    press(Host::WindowEventType::PointerDown, screen(1, 1));  // held already: no new pick
    EXPECT_EQ(listener.picks.size(), 1u);
    // The release lands far from the hero and still reports the held one, with picked false and a
    // zero offset.
    press(Host::WindowEventType::PointerUp, screen(3, 3));
    ASSERT_EQ(listener.picks.size(), 2u);
    EXPECT_FALSE(listener.picks[1].picked);
    EXPECT_EQ(listener.picks[1].hero, own);
    EXPECT_EQ(listener.picks[1].offset, Host::Vector3::zero());

    own->IsFixtureState = true;  // a frozen hero is never picked
    // The touch is at the centre of the hero and nothing is held any more, so only the fixture
    // flag can prevent the pick.
    press(Host::WindowEventType::PointerDown, screen(1, 1));
    EXPECT_EQ(listener.picks.size(), 2u);
    dispatcher.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, handlerFn);
}

TEST_F(CmdHeroTest, FreeCellsAreDrawnFromTheCellsWithoutAHero) {
    Start();
    // Fills every cell but 6, with instance ids 20 to 27 leaving out 26, so that the draw has a
    // single possible answer.
    for (int cell = 0; cell < 8; ++cell) {
        if (cell == 6) continue;
        handler.ProcessCmd("1,1,0,1001," + std::to_string(20 + cell) + ",1," + std::to_string(cell) + ",0");
    }
    // Drawn several times, because a single draw could hit cell 6 by chance even if filled cells
    // took part.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world->Heroes().RandomCellId(0), 6);
    handler.ProcessCmd("1,1,0,1001,40,1,6,0");
    // A full board gives -1.
    EXPECT_EQ(world->Heroes().RandomCellId(0), -1);
    std::vector<Hero*> found;
    EXPECT_FALSE(world->Heroes().FindById(1, 1001, found));  // no hero at all in camp 1
    // True only says that the camp has heroes; the list can still be empty when none has the id,
    // so a caller has to look at both.
    EXPECT_TRUE(world->Heroes().FindById(0, 1002, found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(world->Heroes().FindById(0, 1001, found));
    EXPECT_EQ(found.size(), 8u);
}

}  // namespace
