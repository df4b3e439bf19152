// A tap on the melee board played end to end: a networked melee against the battle test server with the
// real libHalvex.so in rules mode; a press handed to the program's window path over an opponent's cell
// sends the target choice, and the marker moves there only when the library's answer comes back.
#include "LibraryPointerFixture.h"
#include "app/UIGameClient.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MeleeCells.h"
#include "common/BattleServerProcess.h"
#include "engine/battleworld/BattleEntity.h"
#include "gui/GObject.h"
#include "gui/GRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using State = Quor::BaseBattleScene::BattleState;

class MeleeTapLibraryTest : public Testing::LibraryPointerFixture {};

TEST_F(MeleeTapLibraryTest, ATapOnAnOpponentsCellChoosesItAndTheAnswerMovesTheMarker) {
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "4", "--idle", "3", "--seed", "4242", "--time-limit", "60"});
    UI::UIGameClient::StartConnectBattle("127.0.0.1", server.Port(), BattleDataMgr::MeleeBattleType);
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scene()->State() == State::Play; }, 15.0));
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    ASSERT_NE(world, nullptr);
    Quor::MeleeCells* board = world->MeleeCells();
    ASSERT_NE(board, nullptr);
    // Four players: the smallest registered count at or above is 26, the small boards.
    EXPECT_EQ(board->CurrStyle(), Quor::CellStyle::Mini);
    const std::vector<int> camps = board->CampData_();
    ASSERT_EQ(camps.size(), 3u);
    ASSERT_TRUE(RunUntil([&] { return board->SelectedCamp() == camps[0]; }, 5.0)) << "the first opponent marked";
    RunUntil([] { return false; }, 0.5);  // the camera's zoom-in ends

    // A press over a widget of the UI taps no cell.
    const int target = camps[2];
    Gui::GRoot::inst().SetWindowSize(kWidth, kHeight);
    auto shade = std::make_unique<Gui::GGraph>();
    shade->fill = {0, 0, 0, 128};
    Gui::GObject& cover = Gui::Objects::Adopt(std::move(shade));
    cover.SetSize(1080, 1920);
    Gui::GRoot::inst().AddChild(cover);
    Send(Host::WindowEventType::PointerDown, board->GetPosition(target));
    Send(Host::WindowEventType::PointerUp, board->GetPosition(target));
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(board->SelectedCamp(), camps[0]);
    cover.Dispose();

    // The press only asks: the marker stays until the library's line comes back.
    Send(Host::WindowEventType::PointerDown, board->GetPosition(target));
    Send(Host::WindowEventType::PointerUp, board->GetPosition(target));
    EXPECT_EQ(board->SelectedCamp(), camps[0]);
    ASSERT_TRUE(RunUntil([&] { return board->SelectedCamp() == target; }, 5.0));
    const Quor::MeleeCells::StyleBlock* block = board->CurrentBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->selectedVisible);
    ASSERT_TRUE(RunUntil([&] { return block->selectState == 3; }, 2.0));
    EXPECT_NEAR(block->selectedPos.x, block->cells[2].localPos.x, 1e-4f);
    EXPECT_NEAR(block->selectedPos.y, block->cells[2].localPos.y, 1e-4f);

    // A press beside every cell chooses nobody.
    const Host::Vector3 beside{board->GetPosition(target).x, board->GetPosition(target).y - 3.0f, 0.0f};
    Send(Host::WindowEventType::PointerDown, beside);
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(board->SelectedCamp(), target);
}

}  // namespace
