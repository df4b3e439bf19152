/*
 * Plays the scene between battle and lobby as one release of unused resources, framed by a start
 * command and a completion command to the Lua UI.
 */
#include "app/UnloadBattleScene.h"

#include "app/ResourceManager.h"
#include "app/UIHelper.h"
#include "engine/EngineLogger.h"

UnloadBattleScene::~UnloadBattleScene() {
    if (self_) *self_ = nullptr;
}

void UnloadBattleScene::StartPlay() {
    Engine::GameMode::StartPlay();
    Engine::EngineLogger::LogFormat("UnloadBattleScene: play, done with {0}", CompletionCommand());
    UI::UIHelper::CallLuaFunc(UI::UIHelper::CmdStartUnloadBattle);
    // Nulling the old cell cuts off a release begun by an earlier StartPlay, even one whose
    // callback has already locked it.
    if (self_) *self_ = nullptr;
    self_ = std::make_shared<UnloadBattleScene*>(this);
    Engine::ResourceManager* resources = Engine::ResourceManager::Instance;
    if (!resources) {
        // Nothing to release: the scene is done at once.
        OnUnloadProgress(1);
        return;
    }
    std::weak_ptr<UnloadBattleScene*> self = self_;
    resources->UnloadUnused([self](float progress) {
        const auto scene = self.lock();
        if (scene && *scene) (*scene)->OnUnloadProgress(progress);
    });
}

void UnloadBattleScene::Dispose() {
    if (self_) *self_ = nullptr;
    Engine::GameMode::Dispose();
}

void UnloadBattleScene::OnUnloadProgress(float progress) {
    if (progress < 1 || completed_) return;
    // Set before the command goes out, so a further report arriving while Lua handles it sends
    // nothing.
    completed_ = true;
    UI::UIHelper::CallLuaFunc(CompletionCommand());
}

const char* UnloadBattleScene::CompletionCommand() const { return UI::UIHelper::CmdRunLobby; }

const char* UnloadGuideBattleScene::CompletionCommand() const { return UI::UIHelper::CmdBattleGuideComplete; }
