/*
 * Ties the base scene's state, the simulated server and one step script together. StartBattle
 * makes the script once the base class has reached Play; from then on the script pauses through
 * SetPause, the Lua UI answers through SetGuideStep, and logic frames reach the script through
 * OnTickFrameRate. Once disposedGuide is set, the script gets no more calls although its object
 * stays alive.
 */
#include "battle/GuideBattleScene.h"

#include "battle/SimulateServer.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/ClassRegistry.h"
#include "util/MainThread.h"

namespace Quor {

GuideBattleScene::GuideBattleScene() = default;

GuideBattleScene::~GuideBattleScene() {
    if (_curGuideMode && !disposedGuide) _curGuideMode->Dispose();
}

void GuideBattleScene::InitGame(Engine::FURL url) {
    // The simulated link makes its server once it counts as connected, half a second from now.
    SimulateServer::Install();
    BaseBattleScene::InitGame(std::move(url));
}

void GuideBattleScene::Tick(float deltaSeconds) {
    // Kept because OnSuspend gets no delta of its own.
    frameDelta = deltaSeconds;
    BaseBattleScene::Tick(deltaSeconds);
}

void GuideBattleScene::SetPause(bool pause) {
    if (pause) {
        if (state != BattleState::Play) return;
        state = BattleState::Suspend;
    } else {
        if (state != BattleState::Suspend) return;
        state = BattleState::Play;
    }
    if (SimulateServer* server = SimulateServer::Instance()) server->suspend = pause;
    Lua("CmdBattlePause", {pause});
}

void GuideBattleScene::SetGuideStep(int step) {
    QUOR_ASSERT_MAIN_THREAD("GuideBattleScene::SetGuideStep");
    if (!_curGuideMode || disposedGuide) return;
    // Resuming comes before the script runs: the script may show its next step at once, which
    // pauses again, and a later resume would undo that pause.
    SetPause(false);
    stepId = step;
    _curGuideMode->SetGuideStep(step);
}

int GuideBattleScene::GetStartStep() const {
    switch (BattleDataMgr::Instance()->BattleType()) {
        case static_cast<int>(BattleType::GUIDE3): return 36;
        case static_cast<int>(BattleType::GUIDE2): return 15;
        default: return 1;
    }
}

std::unique_ptr<BaseGuideMode> GuideBattleScene::GetCurGuideMode() {
    switch (BattleDataMgr::Instance()->BattleType()) {
        case static_cast<int>(BattleType::GUIDE3): return std::make_unique<GuideThreewoBattle>(*this);
        case static_cast<int>(BattleType::GUIDE2): return std::make_unique<GuideTwoBattle>(*this);
        default: return std::make_unique<GuideOneBattle>(*this);
    }
}

void GuideBattleScene::StartBattle(bool isReconnect) {
    // Read before the base call, which may change the state. A battle that had already ended gets
    // no script, and a second start, such as a reconnect, keeps the running script and its
    // progress.
    const bool ended = state == BattleState::End;
    BaseBattleScene::StartBattle(isReconnect);
    if (ended || state != BattleState::Play || _curGuideMode) return;
    _curGuideMode = GetCurGuideMode();
    _curGuideMode->BeginBattle();
}

void GuideBattleScene::OnTickFrameRate(int frameRate) {
    BaseBattleScene::OnTickFrameRate(frameRate);
    if (_curGuideMode && !disposedGuide) _curGuideMode->OnTickFrameRate(frameRate);
}

void GuideBattleScene::OnSuspend() {
    // Paused on a step: the views keep drawing, no logic frame advances.
    if (Engine::BattleEntity* world = Engine::BattleEntity::Instance()) world->UpdateRender(frameDelta);
}

void GuideBattleScene::EndBattle(int winCamp) {
    BaseBattleScene::EndBattle(winCamp);
    // The server stops before the Lua UI hears of the result.
    if (SimulateServer* server = SimulateServer::Instance()) server->suspend = true;
    Lua("CmdBattleGuideComplete", {winCamp});
}

void GuideBattleScene::Dispose() {
    // The script goes first, so nothing it watches reports into it while the world is torn down.
    if (_curGuideMode && !disposedGuide) {
        disposedGuide = true;
        _curGuideMode->Dispose();
    }
    BaseBattleScene::Dispose();
}

namespace {
// Registration is a side effect of initialising this constant.
const bool kGuideBattleSceneClass = Engine::ClassRegistry::Register<GuideBattleScene>("Quor.GuideBattleScene");
}

}  // namespace Quor
