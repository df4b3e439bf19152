/*
 * Declares the match states and two kinds of members that work on them: virtual hooks for a
 * derived mode to override, and plain methods that change the state.
 */
#pragma once
// A game mode with a match-state machine. Every change of state runs the hook of the new state.
#include "engine/world/GameModeBase.h"

namespace Engine {

enum class MatchState {
    EnteringMap = 0,
    WaitingToStart = 1,
    InProgress = 2,
    WaitingPostMatch = 3,
    LeavingMap = 4,
    Aborted = 5
};

class GameMode : public GameModeBase {
public:
    void Tick(float deltaSeconds) override;
    void InitGame(FURL url) override;
    void StartPlay() override;
    virtual bool HasMatchStarted();
    virtual bool HasMatchEnded();
    virtual void HandleMatchIsWaitingToStart() {}
    virtual void HandleMatchHasStarted() {}
    virtual void HandleMatchHasEnded() {}
    virtual void HandleMatchLeavingMap() {}
    virtual void HandleMatchAborted() {}
    // With this default and the next, a match starts in StartPlay and runs until EndMatch,
    // AbortMatch or SetMatchState is called.
    virtual bool ReadyToStartMatch() { return true; }
    virtual bool ReadyToEndMatch() { return false; }
    virtual void EndBattle(int /*winCamp*/) {}

    // Setting the current state again does nothing, so its hook does not run twice.
    void SetMatchState(MatchState newState);
    MatchState GetMatchState() const { return matchState; }
    void StartMatch();
    void EndMatch();
    void AbortMatch();
    void RestartGame() {}
    bool IsMatchInProgress() const { return matchState == MatchState::InProgress; }
    void OnMatchStateSet();

    // Change it through SetMatchState: a direct write would skip the hook.
    MatchState matchState = MatchState::EnteringMap;
};

}  // namespace Engine
