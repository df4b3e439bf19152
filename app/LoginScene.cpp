#include "app/LoginScene.h"

#include "engine/EngineLogger.h"

void LoginScene::StartPlay() {
    Engine::GameMode::StartPlay();
    Engine::EngineLogger::Log("LoginScene: play");
}
