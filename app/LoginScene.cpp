/*
 * Runs the base StartPlay first, logs, then has Lua run the CmdStartLogin command.
 */
#include "app/LoginScene.h"

#include "app/UIHelper.h"
#include "engine/EngineLogger.h"

void LoginScene::StartPlay() {
    Engine::GameMode::StartPlay();
    Engine::EngineLogger::Log("LoginScene: play");
    UI::UIHelper::CallLuaFunc(UI::UIHelper::CmdStartLogin);
}
