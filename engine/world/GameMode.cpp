/*
 * Drives a match from entering the map to its end. StartPlay and Tick ask the Ready hooks whether
 * to move on, and SetMatchState makes the change, storing the new state before OnMatchStateSet
 * calls its handler. A handler can therefore read the new state, or set another.
 */
#include "engine/world/GameMode.h"

namespace Engine {

void GameMode::InitGame(FURL url) {
    GameModeBase::InitGame(std::move(url));
    // The state starts as EnteringMap, so on a fresh mode this changes nothing and runs no hook.
    SetMatchState(MatchState::EnteringMap);
}

void GameMode::StartPlay() {
    SetEnable(true);
    if (matchState == MatchState::EnteringMap) SetMatchState(MatchState::WaitingToStart);
    // Tests the state just set above, so one call can go from EnteringMap to InProgress.
    if (matchState == MatchState::WaitingToStart && ReadyToStartMatch()) StartMatch();
}

void GameMode::Tick(float /*deltaSeconds*/) {
    if (matchState == MatchState::WaitingToStart && ReadyToStartMatch()) StartMatch();
    if (matchState == MatchState::InProgress && ReadyToEndMatch()) EndMatch();
}

// An aborted match counts as started, even if it was aborted while waiting, so StartMatch cannot
// revive it.
bool GameMode::HasMatchStarted() {
    return matchState == MatchState::InProgress || matchState == MatchState::WaitingPostMatch ||
           matchState == MatchState::LeavingMap || matchState == MatchState::Aborted;
}

bool GameMode::HasMatchEnded() {
    return matchState == MatchState::WaitingPostMatch || matchState == MatchState::LeavingMap;
}

void GameMode::SetMatchState(MatchState newState) {
    if (matchState == newState) return;
    matchState = newState;
    OnMatchStateSet();
}

void GameMode::StartMatch() {
    if (!HasMatchStarted() && matchState != MatchState::InProgress) SetMatchState(MatchState::InProgress);
}

void GameMode::EndMatch() {
    if (matchState == MatchState::InProgress) SetMatchState(MatchState::WaitingPostMatch);
}

void GameMode::AbortMatch() {
    if (matchState != MatchState::Aborted) SetMatchState(MatchState::Aborted);
}

void GameMode::OnMatchStateSet() {
    switch (matchState) {
        case MatchState::EnteringMap: break;
        case MatchState::WaitingToStart: HandleMatchIsWaitingToStart(); break;
        case MatchState::InProgress: HandleMatchHasStarted(); break;
        case MatchState::WaitingPostMatch: HandleMatchHasEnded(); break;
        case MatchState::LeavingMap: HandleMatchLeavingMap(); break;
        case MatchState::Aborted: HandleMatchAborted(); break;
    }
}

}  // namespace Engine
