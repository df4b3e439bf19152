// The melee board: its layout on a known area, the style switches of a 50-player battle as players are
// knocked out (through the knock-out command), the pips, the knock-out marks, taps and the marker.
#include "battle/map/MeleeCells.h"

#include "../BattleActorFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

namespace {

using Quor::CellStyle;
using Quor::MeleeCells;

// Layout, style choice and marker are tested on a bare board without a world; the later tests
// drive a board inside a 50-player battle. InitCellCount registers a style for a number of living
// players and builds its cells, and StyleFor picks a style from those numbers. SwitchStyle then
// ties the opponents' camps to the cells in list order, after which calls that take a camp can
// find its cell. The marker's movement advances with the time passed to Update. In the battle
// tests a knock-out command lowers the alive count, and that count moves the board to its next
// style.
TEST(MeleeCellsLayoutTest, FortyNineMarkersOnAKnownArea) {
    MeleeCells board(nullptr, nullptr);
    // The margins are 0.5 in width and 0.25 in height.
    board.SetArea({10.5f, 6.25f});  // 10 x 6 once the margins are off
    board.InitCellCount(CellStyle::Hide1, 50);
    const MeleeCells::StyleBlock* block = board.Block(CellStyle::Hide1);
    ASSERT_NE(block, nullptr);
    // One cell fewer than the registered count of 50.
    ASSERT_EQ(block->cells.size(), 49u);
    // 1.45 wide: six fit in 10 (8.7), seven do not; nine rows.
    EXPECT_EQ(block->columns, 6);
    // The space left over is shared by the gaps, one more than there are cells: 7 across and 10
    // down. Across, 10 - 8.7 leaves about 0.186 each. Down, nine rows of 0.8 need 7.2 of the 6
    // there are, so the gap is -0.12 and the rows overlap slightly.
    const float sx = (10.0f - 6 * 1.45f) / 7, sy = (6.0f - 9 * 0.8f) / 10;
    struct Case {
        int index;
        float x, y;
    };
    // Cells fill row by row from the top left: with six columns, index 7 is row 1, column 1, and
    // index 48 is row 8, column 0. 4.275 is half the width less half a cell (5 - 0.725), and y
    // counts down from 6, so the first row is at 6 - 0.4 + 0.12 = 5.72.
    for (const Case& c : {Case{0, -(4.275f - sx), 6.0f - 0.4f - sy},
                          Case{7, (1.45f + sx) - (4.275f - sx), 6.0f - 0.4f - sy - (0.8f + sy)},
                          Case{48, -(4.275f - sx), 6.0f - 0.4f - sy - 8 * (0.8f + sy)}}) {
        const auto& cell = block->cells[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(cell.name, "Cell" + std::to_string(c.index));
        EXPECT_NEAR(cell.localPos.x, c.x, 1e-4) << c.index;
        EXPECT_NEAR(cell.localPos.y, c.y, 1e-4) << c.index;
    }
    // An area narrower than one cell still lays out, in one column.
    board.SetArea({1.0f, 6.25f});
    // Less its margin the width is 0.5, into which no cell fits, so the column count is held at 1.
    // Changing the area lays out the registered style again without another InitCellCount.
    EXPECT_EQ(board.Block(CellStyle::Hide1)->columns, 1);
    EXPECT_EQ(board.Block(CellStyle::Hide1)->cells.size(), 49u);
}

TEST(MeleeCellsLayoutTest, TheStyleOfAnAliveCountIsTheSmallestRegisteredAtOrAbove) {
    MeleeCells board(nullptr, nullptr);
    board.InitCellCount(CellStyle::Hide1, 50);
    board.InitCellCount(CellStyle::Mini, 26);
    board.InitCellCount(CellStyle::Normal, 2);
    // The numbers 50, 26 and 2 divide the range: 27 to 50 gives Hide1, 3 to 26 gives Mini, and 1
    // or 2 gives Normal. Above the largest number there is no style.
    const std::pair<int, std::optional<CellStyle>> cases[] = {
        {51, std::nullopt},    {50, CellStyle::Hide1}, {27, CellStyle::Hide1}, {26, CellStyle::Mini},
        {20, CellStyle::Mini}, {3, CellStyle::Mini},   {2, CellStyle::Normal}, {1, CellStyle::Normal}};
    for (const auto& [alive, style] : cases) EXPECT_EQ(board.StyleFor(alive), style) << alive;
    EXPECT_EQ(board.CellCount(CellStyle::Mini), 26);
    EXPECT_EQ(board.Block(CellStyle::Mini)->cells.size(), 25u);
    EXPECT_TRUE(board.Block(CellStyle::Hide2)->cells.empty()) << "registered for no count";
}

TEST(MeleeCellsLayoutTest, PipsAndKnockOutMarks) {
    MeleeCells board(nullptr, nullptr);
    board.InitCellCount(CellStyle::Hide1, 50);
    // Camp 3 gets cell 0 and camp 4 gets cell 1, the order in which they are listed; the lambda
    // below relies on this.
    ASSERT_TRUE(board.SwitchStyle(50, {3, 4}));
    const auto pips = [&](int camp) { return board.CurrentBlock()->cells[camp == 3 ? 0 : 1].hps; };
    // Pips fill from the first one up and stop at three, so 4 looks the same as 3.
    const std::pair<int, std::array<bool, 3>> cases[] = {{0, {false, false, false}},
                                                         {1, {true, false, false}},
                                                         {2, {true, true, false}},
                                                         {3, {true, true, true}},
                                                         {4, {true, true, true}}};
    for (const auto& [hp, shown] : cases) {
        board.SetCellHp(3, hp);
        EXPECT_EQ(pips(3), shown) << hp;
    }
    // The second argument picks which of the two marks is shown; either one also sets isDeath.
    board.SetKoState(3, 1);
    board.SetKoState(4, 2);
    const auto& cells = board.CurrentBlock()->cells;
    EXPECT_TRUE(cells[0].isDeath && cells[0].ko1 && !cells[0].ko2);
    EXPECT_TRUE(cells[1].isDeath && !cells[1].ko1 && cells[1].ko2);
    // A camp without a cell changes no cell.
    board.SetKoState(9, 1);
    board.SetCellHp(9, 0);
    EXPECT_TRUE(cells[2].isDeath) << "cells beyond the opponents take no taps";
}

TEST(MeleeCellsLayoutTest, TapsAndTheSelectionMarker) {
    MeleeCells board(nullptr, nullptr);
    board.InitCellCount(CellStyle::Hide1, 50);
    ASSERT_TRUE(board.SwitchStyle(50, {3, 4, 5}));
    // A reference to the live block, so the checks below see each change without fetching it
    // again.
    const MeleeCells::StyleBlock& block = *board.CurrentBlock();
    // Without a battle world a tap marks the camp itself; the hidden marker jumps to the cell.
    board.Press(board.GetPosition(4));
    board.Update(0.0f);
    EXPECT_EQ(board.SelectedCamp(), 4);
    EXPECT_TRUE(block.selectedVisible);
    EXPECT_EQ(block.selectedPos, block.cells[1].localPos);
    EXPECT_EQ(block.look, 1);
    // The same cell again, and a knocked-out one: nothing.
    board.SetKoState(5, 2);
    // Camp 4 is already selected and camp 5 has just been knocked out. The state stays 0, so
    // neither tap starts a movement.
    for (int camp : {4, 5}) {
        board.Press(board.GetPosition(camp));
        board.Update(0.0f);
        EXPECT_EQ(board.SelectedCamp(), 4) << camp;
        EXPECT_EQ(block.selectState, 0) << camp;
    }
    // Another camp: the visible marker moves over 0.3 s, blinks locked on for 0.45 s, then settles.
    board.SetSelectedFlag(3);
    EXPECT_EQ(block.selectState, 1);
    // Half of the 0.3 s, so the marker is midway between the old cell a and the new cell b.
    board.Update(0.15f);
    const Host::Vector3 a = block.cells[1].localPos, b = block.cells[0].localPos;
    EXPECT_NEAR(block.selectedPos.x, (a.x + b.x) / 2, 1e-4);
    board.Update(0.15f);
    EXPECT_EQ(block.selectState, 2);
    EXPECT_EQ(block.look, 2);
    EXPECT_EQ(block.selectedPos, b);
    // 0.44 s is just short of the 0.45 s blink, and the next 0.02 s passes it. Look 2 belongs to
    // the blink, look 1 to the settled marker.
    board.Update(0.44f);
    EXPECT_EQ(block.selectState, 2);
    board.Update(0.02f);
    EXPECT_EQ(block.selectState, 3);
    EXPECT_EQ(block.look, 1);
    // The selected camp again restarts the blink where the marker is.
    board.SetSelectedFlag(3);
    // State 1, the movement, is skipped because the marker is already on the cell.
    EXPECT_EQ(block.selectState, 2);
    EXPECT_EQ(block.look, 2);
    EXPECT_EQ(block.selectedPos, b);
    // A camp without a cell hides the marker.
    board.SetSelectedFlag(9);
    EXPECT_FALSE(block.selectedVisible);
}

class MeleeBoardTest : public Testing::BattleActorFixture {
protected:
    // Fills the roster with camps 0 to 49 before the world is made, and sets the first style last,
    // when the summoners exist and AliveCount can be read. The -1 stands where a later test passes
    // a camp; no camp in the roster has that number.
    void Start50() {
        data->SetBattleType(BattleDataMgr::MeleeBattleType);
        data->HeroesInfo.clear();
        for (int camp = 0; camp < 50; ++camp) data->HeroesInfo.push_back(Roster(camp, 7000 + camp, {1001}, {1}));
        MakeWorld(50);
        world->CreateMeleeCells();
        world->Summoners().InitSummoners();
        world->Summoners().SetMeleeStyle(world->Summoners().AliveCount, -1);
    }
    // Sends camp and ranking as the third and fourth values of the command text. Going through the
    // handler changes the alive count, the camp's units and the board's style as one knock-out.
    void KnockOut(int camp, int ranking) {
        handler.ProcessCmd("67,10," + std::to_string(camp) + "," + std::to_string(ranking) + ",0");
    }
    MeleeCells& Board() { return *world->MeleeCells(); }
    Quor::LogicCmdHandler handler;
};

// Records the camps announced by the view event, in order of arrival.
struct ViewEvents {
    std::vector<int> camps;
    void On(int camp) { camps.push_back(camp); }
};

TEST_F(MeleeBoardTest, FiftyPlayersFromHide1ToMiniToNormal) {
    ViewEvents events;
    const Act<int> handler254(&events, &ViewEvents::On);
    // Registered before the battle starts, so the empty list checked after setup proves that
    // entering Hide1 announces nothing. The recorder is a local object, so the same handler has to
    // be unregistered before the test returns.
    Engine::EventDispatcher::Global().Regist(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, handler254);
    Start50();
    EXPECT_EQ(Board().CurrStyle(), CellStyle::Hide1);
    EXPECT_EQ(Board().CurrentBlock()->cells.size(), 49u);
    // Camp 0 is left out: the board shows opponents, and this is the player's own camp.
    std::vector<int> opponents;
    for (int camp = 1; camp < 50; ++camp) opponents.push_back(camp);
    EXPECT_EQ(Board().CampData_(), opponents) << "in roster order";
    for (int camp = 1; camp < 50; ++camp) EXPECT_EQ(data->GetCampState(camp), CampState::Hide);
    EXPECT_TRUE(events.camps.empty());
    // The summoner stands on its cell.
    const Host::Vector3 cell5 = Board().GetPosition(5);
    EXPECT_EQ(world->Summoners().FindByCamp(5)->Pos.x, Engine::FVector2(cell5).x);

    // A hero and a monster of camp 1 leave with it.
    world->Heroes().Create(1001, 1, true)->InitInfo(0, 1, 0);
    // Drops the calls made during setup, so the count below covers the knock-outs alone.
    lua.entries.clear();
    KnockOut(1, 50);
    EXPECT_EQ(world->Heroes().GetCampActiveCount(1), 0);
    EXPECT_EQ(Board().CurrStyle(), CellStyle::Hide1);
    // With camp 1 this makes 24 knock-outs, and 50 - 24 = 26 is the number registered for Mini.
    // Rankings run downward, 51 - camp, so the first one out is 50th.
    for (int camp = 2; camp <= 24; ++camp) KnockOut(camp, 51 - camp);
    EXPECT_EQ(world->Summoners().AliveCount, 26);
    EXPECT_EQ(lua.Named("CmdMeleeSwitchStyle").size(), 24u) << "one per knock-out, switch or not";
    EXPECT_EQ(lua.Named("CmdMeleeSwitchStyle").back().args, (std::vector<Quor::LuaArg>{26}));
    EXPECT_EQ(Board().CurrStyle(), CellStyle::Mini);
    EXPECT_FALSE(Board().Block(CellStyle::Hide1)->visible);
    EXPECT_TRUE(Board().CurrentBlock()->visible);
    EXPECT_EQ(Board().CurrentBlock()->cells.size(), 25u);
    // One event for each of the camps 25 to 49, whose view changed from Hide to Mini. Those
    // knocked out earlier raise none.
    EXPECT_EQ(events.camps.size(), 25u);
    for (int camp = 25; camp < 50; ++camp) EXPECT_EQ(data->GetCampState(camp), CampState::Mini) << camp;

    // Another 24 leave camps 0 and 49, and two alive is the number for Normal, in which the cell
    // panel is hidden.
    for (int camp = 25; camp <= 48; ++camp) KnockOut(camp, 51 - camp);
    EXPECT_EQ(world->Summoners().AliveCount, 2);
    EXPECT_EQ(Board().CurrStyle(), CellStyle::Normal);
    EXPECT_FALSE(Board().PanelVisible());
    EXPECT_EQ(data->GetCampState(49), CampState::Normal);
    EXPECT_EQ(events.camps.back(), 49);
    Engine::EventDispatcher::Global().UnRegist(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, handler254);
}

TEST_F(MeleeBoardTest, AnAliveCountThatSkipsARegisteredOneStillSwitches) {
    Start50();
    // A reconnect's catch-up: many players out before the board hears of it.
    for (int camp = 1; camp <= 29; ++camp) world->Summoners().FindByCamp(camp)->Ranking = 51 - camp;
    // 50 - 29 = 21. Count and rankings are set directly, without commands, so the board never sees
    // 26.
    world->Summoners().AliveCount = 21;
    // 21 is not a registered number; the smallest one at or above it is 26, so the board goes to
    // Mini.
    world->Summoners().SetMeleeStyle(21, 29);
    EXPECT_EQ(Board().CurrStyle(), CellStyle::Mini);
    // Camps 30 to 49: the 29 that already have a ranking get no cell.
    EXPECT_EQ(Board().CampData_().size(), 20u);
}

}  // namespace
