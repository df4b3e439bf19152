// A drag and drop played end to end: a networked battle against the battle test server with the real
// libHalvex.so in rules mode; heroes bought through the Lua export; pointer events handed to the program's
// window path press on a hero, move and release on its twin; the merge line reaches the library, whose
// command lines put the merged hero on the board.
#include "LibraryPointerFixture.h"
#include "app/UIGameClient.h"
#include "battle/MainLogic.h"
#include "battle/actors/HeroCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "common/BattleServerProcess.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"
#include "presentation/HeroDragComponent.h"

#include <gtest/gtest.h>

namespace {

using State = Quor::BaseBattleScene::BattleState;

class HeroDragLibraryTest : public Testing::LibraryPointerFixture {
protected:
    // Two active own heroes of one id at star 1, or false.
    static bool FindTwins(int camp, Quor::Hero*& a, Quor::Hero*& b) {
        const auto* list = Engine::BattleEntity::Instance()->Heroes().GetEntities(camp);
        for (std::size_t i = 0; list && i < list->size(); ++i)
            for (std::size_t j = i + 1; j < list->size(); ++j) {
                Quor::Hero* x = (*list)[i];
                Quor::Hero* y = (*list)[j];
                if (x->Enable() && y->Enable() && x->Id() == y->Id() && x->StarLevel == 1 && y->StarLevel == 1) {
                    a = x;
                    b = y;
                    return true;
                }
            }
        return false;
    }
};

TEST_F(HeroDragLibraryTest, DraggingAHeroOntoItsTwinSendsTheMergeAndTheLibraryPutsTheMergedHeroThere) {
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "2", "--idle", "1", "--seed", "4242", "--time-limit", "60"});
    Testing::LogCapture log;
    UI::UIGameClient::StartConnectBattle("127.0.0.1", server.Port(), 1);
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scene()->State() == State::Play; }, 15.0));
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->MainCamera(), camera);
    const int camp = BattleDataMgr::Instance()->OwnCamp();
    Quor::HeroCollection& heroes = world->Heroes();

    // Buy until two heroes of one id stand on the board (the buys wait for energy when they must).
    Quor::Hero* a = nullptr;
    Quor::Hero* b = nullptr;
    for (int buy = 0; buy < 12 && !FindTwins(camp, a, b); ++buy) {
        const int before = heroes.GetCampActiveCount(camp);
        UI::UIGameClient::BuyBattleHero();
        RunUntil([&] { return heroes.GetCampActiveCount(camp) > before; }, 4.0);
    }
    ASSERT_TRUE(FindTwins(camp, a, b)) << heroes.GetCampActiveCount(camp) << " heroes, no two alike";
    const int from = a->CellId, to = b->CellId;
    const int id = a->Id();
    RunUntil([] { return false; }, 0.4);  // the pop-ins end

    Send(Host::WindowEventType::PointerDown, a->ViewPos);
    ASSERT_EQ(heroes.SelectedHero(), a);
    Send(Host::WindowEventType::PointerMove, {(a->ViewPos.x + b->ViewPos.x) / 2, (a->ViewPos.y + b->ViewPos.y) / 2, 0});
    Send(Host::WindowEventType::PointerMove, b->ViewPos);
    EXPECT_NEAR(a->ViewPos.x, b->ViewPos.x, 0.05f);
    EXPECT_EQ(a->GetComponent<Quor::HeroDragComponent>()->colliderHero, b);
    Send(Host::WindowEventType::PointerUp, b->ViewPos);
    EXPECT_EQ(MainLogic::LastCmdLine(), Util::Format("2,{0},{1},{2}", camp, from, to));

    // The library's lines: both heroes go, a two-star hero of that id stands on the target cell.
    ASSERT_TRUE(RunUntil(
        [&] {
            Quor::Hero* merged = heroes.FindByCellId(camp, to);
            return merged && merged->StarLevel == 2;
        },
        5.0));
    Quor::Hero* merged = heroes.FindByCellId(camp, to);
    EXPECT_EQ(merged->Id(), id);
    EXPECT_EQ(heroes.FindByCellId(camp, from), nullptr);
    EXPECT_FALSE(log.Has(Host::LogType::Error, "process cmd error"));
}

}  // namespace
