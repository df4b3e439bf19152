#pragma once
// A battle played through the program's paths with the real bridge and libHalvex.so in rules mode:
// the packaged content, the SDK and fresh tables and battle data, all released again afterwards.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "battle/BattleScene.h"
#include "battle/MainLogic.h"
#include "battle/data/BattleDataMgr.h"
#include "common/NetFixture.h"
#include "config/ConfigDataGroupBase.h"
#include "host/CommandLine.h"

#include <cstdlib>

namespace Testing {

class LibraryBattleFixture : public NetFixture {
protected:
    LibraryBattleFixture() {
        // The real bridge and library, in rules mode.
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
    }
    ~LibraryBattleFixture() override {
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

    // The logged-in player and room a networked battle's starter asks the Lua state for.
    void SetLuaPlayerAndRoom() {
        Lua("UserDataMgr = { data = { chief = { uid = 'player-1' } } } RoomDataMgr = { curRoomId = 'room' }");
    }

    Quor::BaseBattleScene* Scene() const { return dynamic_cast<Quor::BaseBattleScene*>(World()->CurrGame); }

    Engine::SDKManager sdk;
};

}  // namespace Testing
