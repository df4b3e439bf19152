#pragma once
// The game mode of the login scene.
#include "engine/world/ClassRegistry.h"
#include "engine/world/GameMode.h"

class LoginScene : public Engine::GameMode {
public:
    void StartPlay() override;
};

inline const bool kLoginSceneClass = Engine::ClassRegistry::Register<LoginScene>("LoginScene");
