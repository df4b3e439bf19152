#pragma once
// The game mode of the login scene.
#include "engine/ClassRegistry.h"
#include "engine/GameMode.h"

class LoginScene : public Engine::GameMode {
public:
    void StartPlay() override;
};

inline const bool kLoginSceneClass = Engine::ClassRegistry::Register<LoginScene>("LoginScene");
