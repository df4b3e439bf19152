#pragma once
// The game mode of the lobby scene: the Lua UI opens the lobby when it begins play.
#include "engine/world/GameMode.h"

class LobbyScene : public Engine::GameMode {
public:
    void StartPlay() override;
};
