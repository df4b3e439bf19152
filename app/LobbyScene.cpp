/*
 * Runs the base StartPlay first, logs, then has Lua run the CmdStartLobby command.
 */
#include "app/LobbyScene.h"

#include "app/UIHelper.h"
#include "engine/EngineLogger.h"

void LobbyScene::StartPlay() {
    Engine::GameMode::StartPlay();
    Engine::EngineLogger::Log("LobbyScene: play");
    UI::UIHelper::CallLuaFunc(UI::UIHelper::CmdStartLobby);
}
