// A tap on the melee board played end to end: a networked melee against the battle test server with the
// real libHalvex.so in rules mode; a press handed to the program's window path over an opponent's cell
// sends the target choice, and the marker moves there only when the library's answer comes back.
#include "app/SDKManager.h"
#include "app/UIGameClient.h"
#include "app/VersionManager.h"
#include "battle/BattleScene.h"
#include "battle/MainLogic.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MeleeCells.h"
#include "common/BattleServerProcess.h"
#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "config/ConfigDataGroupBase.h"
#include "engine/battleworld/BattleEntity.h"
#include "gui/GObject.h"
#include "gui/GRoot.h"
#include "host/Camera.h"
#include "host/CommandLine.h"
#include "host/GameObject.h"
#include "presentation/BattlePresentation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using State = Quor::BaseBattleScene::BattleState;

class MeleeTapLibraryTest : public Testing::NetFixture {
protected:
    MeleeTapLibraryTest() {
        NetDriver::BattleLogicLink::OnRcvMsg = nullptr;
        NetDriver::BattleLogicLink::OnDisconnect = nullptr;
        unsetenv("HALVEX_SCRIPT");
        MainLogic::SetEntries(std::nullopt);
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        sdk.Init();
        ResetVersionManager();
        Engine::ConfigDataGroupBase::DisposeAll();
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
        BattleDataMgr::ReleaseDisposed();
        Lua("UserDataMgr = { data = { chief = { uid = 'player-1' } } } RoomDataMgr = { curRoomId = 'room' }");
        // The scene's main camera, as the program has it: the battle turns touches into board points with it.
        Host::GameObject* object = Host::GameObject::Create("Main Camera");
        object->transform()->SetPosition({0, 0, -10});
        camera = object->AddComponent<Host::Camera>(true);
        camera->orthographicSize = 9.6f;
        camera->aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    }
    ~MeleeTapLibraryTest() override {
        unsetenv("HALVEX_SCRIPT");
        gi->LoadMap(Context(Engine::WorldType::Lobby, "", 0));
        MainLogic::Dispose();
        BattleDataMgr::ReleaseDisposed();
        Engine::ConfigDataGroupBase::DisposeAll();
        ResetVersionManager();
    }
    static void ResetVersionManager() {
        if (Util::TSingleton<Engine::VersionManager>::HasInstance())
            Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
    }
    Quor::BaseBattleScene* Scene() const { return dynamic_cast<Quor::BaseBattleScene*>(World()->CurrGame); }

    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto last = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            Frame(std::chrono::duration<float>(now - last).count());
            last = now;
            TakeSent();
            if (done()) return true;
        }
        return false;
    }

    Host::WindowEvent Pointer(Host::WindowEventType type, const Host::Vector3& world) const {
        const Host::Vector3 s = camera->renderCamera().WorldToScreenPoint(world, kWidth, kHeight);
        Host::WindowEvent e;
        e.type = type;
        e.x = s.x;
        e.y = s.y;
        return e;
    }
    void Send(Host::WindowEventType type, const Host::Vector3& world) {
        Engine::BattlePresentation::OnWindowEvent(Pointer(type, world), kWidth, kHeight);
        Frame(1.0f / 60);
    }

    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;
    Engine::SDKManager sdk;
    Host::Camera* camera = nullptr;
};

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
