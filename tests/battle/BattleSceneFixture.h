/*
 * Opens a battle scene, steps it through its preload and lets a test read what happened as an
 * ordered list of strings. The constructor redirects process-wide state (folders, singletons,
 * library entries, default ports) and the destructor restores it after the scene has gone. A test
 * calls Open first, then LoadUntilWaitDone. The fake library's functions capture nothing, so they
 * reach the running test through two globals, the journal and the receive callback.
 */
#pragma once
// A battle scene over recording ports: the packaged tables and terrain, a fresh battle data and a
// persistent folder of its own, and the library's entry points either faked (recording into the same
// journal) or the real libHalvex.so.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "battle/BattleScene.h"
#include "battle/MainLogic.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/ProgramPorts.h"
#include "config/ConfigDataGroupBase.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

// The fake library writes "halvex.<call>" lines to this journal and hands lines back through `Emit`.
inline std::vector<std::string>* g_sceneJournal = nullptr;
// Set by the fake BattleInit and cleared by the fake Release; outside that span SceneEmit drops
// its line.
inline RecvMainLogicCallBack g_sceneRecv = nullptr;

inline void SceneEmit(const std::string& line) {
    if (g_sceneRecv) g_sceneRecv(line.c_str(), static_cast<std::uint32_t>(line.size()));
}

inline MainLogicEntries SceneFakeEntries() {
    MainLogicEntries e;
    e.ApiVersion = [] { return HALVEX_API_VERSION; };
    // Create, InitModule and OnRcvMsg write nothing, so their calls cannot be checked through the
    // journal.
    e.Create = [] {};
    e.InitModule = [](ConfigJsonCallBack) {};
    e.BattleInit = [](int32_t type, RecvMainLogicCallBack cb) {
        g_sceneRecv = cb;
        g_sceneJournal->push_back("halvex.BattleInit " + std::to_string(type));
        return 0;
    };
    e.OnRcvMsg = [](int32_t, const uint8_t*, uint16_t) {};
    // The line comes with a length, so the text is built from that and not from a terminator.
    e.SendCmd = [](const char* line, uint32_t len) {
        g_sceneJournal->push_back("halvex.SendCmd " + std::string(line, len));
    };
    e.BattleStart = [](int32_t reconnect) {
        g_sceneJournal->push_back("halvex.BattleStart " + std::to_string(reconnect));
    };
    e.OnDisconnect = [] { g_sceneJournal->push_back("halvex.OnDisconnect"); };
    e.Release = [] {
        g_sceneJournal->push_back("halvex.Release");
        g_sceneRecv = nullptr;
    };
    return e;
}

// The hero and level lists are kept at the same length, two entries each.
inline BattleDataMgr::HEROINFO Roster(std::uint32_t id, const char* ps, std::uint32_t camp) {
    BattleDataMgr::HEROINFO info;
    info.Iduser = id;
    info.IduserPs = ps;
    info.Camp = camp;
    info.HeroTypeId = {1001, 1002};
    info.HeroLev = {1, 2};
    return info;
}

class BattleSceneFixture : public ::testing::Test {
protected:
    explicit BattleSceneFixture(bool realLibrary = false) : ports(journal) {
        previousData_ = Host::Application::persistentDataPath();
        dataDir = std::filesystem::temp_directory_path() / ("quor-scene-" + std::to_string(getpid()));
        // The folder name depends only on the process id, so an earlier test of the same run may
        // have left files under it.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Host::Application::SetPersistentDataPath(dataDir.string());
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        sdk.Init();
        // A manager keeps the folders it was created with; dropping it after the paths are set
        // makes the next use pick up the new ones.
        ResetVersionManager();
        Engine::ConfigDataGroupBase::DisposeAll();
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
        g_sceneJournal = &journal;
        // An empty optional selects the real library.
        if (realLibrary)
            MainLogic::SetEntries(std::nullopt);
        else
            MainLogic::SetEntries(SceneFakeEntries());
        // Open creates its scene without passing ports, so the defaults must be in place before
        // that.
        Quor::BaseBattleScene::SetDefaultPorts(ports.Ports());
    }
    ~BattleSceneFixture() override {
        // The scene goes first, while the library entries, the ports and the battle data it works
        // with are still there.
        scene.reset();
        // Disposed before the entries are swapped, so that closing calls go to the library that
        // was opened. The journal pointer is cleared only later, because the fake functions write
        // through it without a null check.
        MainLogic::Dispose();
        MainLogic::SetEntries(std::nullopt);
        Quor::BaseBattleScene::SetDefaultPorts(Quor::ProgramPorts());
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
        Engine::ConfigDataGroupBase::DisposeAll();
        g_sceneJournal = nullptr;
        Host::Application::SetPersistentDataPath(previousData_);
        ResetVersionManager();
        // Removed last, once the path is restored and the version manager that knew this folder is
        // disposed.
        std::filesystem::remove_all(dataDir);
    }
    static void ResetVersionManager() {
        if (Util::TSingleton<Engine::VersionManager>::HasInstance())
            Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
    }

    BattleDataMgr* Data() { return BattleDataMgr::Instance(); }
    Engine::BattleEntity* World() { return Engine::BattleEntity::Instance(); }

    // InitGame and StartPlay of a new scene of that battle type, the local player "me" in camp 1.
    void Open(int battleType, int players = 2) {
        Data()->selfPsUser = "me";
        scene = std::make_unique<Quor::BattleScene>();
        scene->InitGame(Engine::FURL{"", 0, "Quor.BattleScene", battleType});
        scene->StartPlay();
        std::vector<BattleDataMgr::HEROINFO> roster;
        // With the default of two players this gives user 50 as "other" in camp 0 and user 51 as
        // "me" in camp 1. With one player there is no "me" entry at all.
        for (int camp = 0; camp < players; ++camp)
            roster.push_back(Roster(static_cast<std::uint32_t>(50 + camp), camp == 1 ? "me" : "other",
                                    static_cast<std::uint32_t>(camp)));
        Data()->SetBattleData(roster, 4242);
    }
    // Token answer, all players present, then ticks of `dt` until the preload has ended.
    void LoadUntilWaitDone(float dt = 0.1f) {
        // Both flags are set by hand, standing in for the server's answers. A failed ASSERT in
        // here returns from this helper only; the calling test goes on.
        Data()->isCheckToken = true;
        Data()->isAllUser = true;
        ASSERT_TRUE(scene->InitBattleWorld());
        // The bound of 100 ticks covers 10 seconds of scene time at the default step and keeps a
        // stuck preload from hanging the run.
        for (int i = 0; i < 100 && scene->State() != Quor::BaseBattleScene::BattleState::WaitDone; ++i) scene->Tick(dt);
        ASSERT_EQ(scene->State(), Quor::BaseBattleScene::BattleState::WaitDone);
    }
    // Journal lines from `from` on that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix, std::size_t from = 0) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. A test can pass an earlier journal size as `from` to see just the newer
        // lines.
        for (std::size_t i = from; i < journal.size(); ++i)
            if (journal[i].rfind(prefix, 0) == 0) out.push_back(journal[i]);
        return out;
    }
    // Gives the first match only. An absent line yields -1, which compares as earlier than every
    // real position, so an order check should also rule out -1.
    long Index(const std::string& line) const {
        const auto it = std::find(journal.begin(), journal.end(), line);
        return it == journal.end() ? -1 : it - journal.begin();
    }

    // Declared ahead of the ports built over it, so it is constructed before them and destroyed
    // after them.
    std::vector<std::string> journal;
    Quor::RecordingPorts ports;
    Engine::SDKManager sdk;
    std::unique_ptr<Quor::BattleScene> scene;
    std::filesystem::path dataDir;

private:
    std::string previousData_;
};

}  // namespace Testing
