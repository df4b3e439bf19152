/*
 * Checks the match state machine of Engine::GameMode. A table-driven test puts a probe mode into a
 * starting state, sets its two readiness answers, performs one operation, then compares the final
 * state and the exact order of the Handle hooks. Two separate tests cover how each state maps to
 * HasMatchStarted and HasMatchEnded, and that StartPlay enables the mode. Each test builds its own
 * probe, so nothing is carried from one to another.
 */
#include "engine/world/GameMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::MatchState;

// The overrides replace the base hooks without calling them: they only note their names, so the
// vector keeps the order in which the base class fired them.
class ProbeMode : public Engine::GameMode {
public:
    // With these defaults a fresh probe starts its match as soon as it is asked and does not end
    // it, which StartPlayEnablesTheMode relies on to reach InProgress.
    bool readyToStart = true;
    bool readyToEnd = false;
    std::vector<std::string> hooks;

    bool ReadyToStartMatch() override { return readyToStart; }
    bool ReadyToEndMatch() override { return readyToEnd; }
    void HandleMatchIsWaitingToStart() override { hooks.push_back("WaitingToStart"); }
    void HandleMatchHasStarted() override { hooks.push_back("HasStarted"); }
    void HandleMatchHasEnded() override { hooks.push_back("HasEnded"); }
    void HandleMatchLeavingMap() override { hooks.push_back("LeavingMap"); }
    void HandleMatchAborted() override { hooks.push_back("Aborted"); }
};

enum class Op { InitGame, StartPlay, StartMatch, Tick, EndMatch, AbortMatch, SetLeaving };

// One row of the table. The two readiness flags hold for the whole call, so a single Tick may act
// on both of them; hooks must list the expected hooks in firing order.
struct Case {
    const char* name;
    MatchState from;
    Op op;
    bool readyToStart;
    bool readyToEnd;
    MatchState to;
    std::vector<std::string> hooks;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failure messages then show the row's name instead of a dump of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MatchStateTable : public ::testing::TestWithParam<Case> {};

TEST_P(MatchStateTable, Transition) {
    const Case& c = GetParam();
    ProbeMode mode;
    mode.matchState = c.from;  // placed directly: no hook for the starting state
    mode.readyToStart = c.readyToStart;
    mode.readyToEnd = c.readyToEnd;
    switch (c.op) {
        case Op::InitGame: mode.InitGame({}); break;
        case Op::StartPlay: mode.StartPlay(); break;
        case Op::StartMatch: mode.StartMatch(); break;
        case Op::Tick: mode.Tick(0.1f); break;
        case Op::EndMatch: mode.EndMatch(); break;
        case Op::AbortMatch: mode.AbortMatch(); break;
        case Op::SetLeaving: mode.SetMatchState(MatchState::LeavingMap); break;
    }
    EXPECT_EQ(mode.GetMatchState(), c.to);
    EXPECT_EQ(mode.hooks, c.hooks);
}

// For rows where no hook may run. InitGameResets uses it to state that going from InProgress back
// to EnteringMap is silent.
const std::vector<std::string> none;
// In TickStartsAndEndsInOneCall both flags are true, so one Tick goes from WaitingToStart through
// InProgress to WaitingPostMatch and fires HasStarted before HasEnded. The lambda at the end makes
// the row name part of the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    GameMode, MatchStateTable,
    ::testing::Values(
        Case{"InitGameOnNewMode", MatchState::EnteringMap, Op::InitGame, true, false, MatchState::EnteringMap, none},
        Case{"InitGameResets", MatchState::InProgress, Op::InitGame, true, false, MatchState::EnteringMap, none},
        Case{"StartPlayReady",
             MatchState::EnteringMap,
             Op::StartPlay,
             true,
             false,
             MatchState::InProgress,
             {"WaitingToStart", "HasStarted"}},
        Case{"StartPlayNotReady",
             MatchState::EnteringMap,
             Op::StartPlay,
             false,
             false,
             MatchState::WaitingToStart,
             {"WaitingToStart"}},
        Case{"StartPlayFromWaiting",
             MatchState::WaitingToStart,
             Op::StartPlay,
             true,
             false,
             MatchState::InProgress,
             {"HasStarted"}},
        Case{"StartPlayInProgress", MatchState::InProgress, Op::StartPlay, true, false, MatchState::InProgress, none},
        Case{"StartMatchFromEntering",
             MatchState::EnteringMap,
             Op::StartMatch,
             true,
             false,
             MatchState::InProgress,
             {"HasStarted"}},
        Case{"StartMatchAfterEnd", MatchState::WaitingPostMatch, Op::StartMatch, true, false,
             MatchState::WaitingPostMatch, none},
        Case{"StartMatchAborted", MatchState::Aborted, Op::StartMatch, true, false, MatchState::Aborted, none},
        Case{"TickWaitingTurnsReady",
             MatchState::WaitingToStart,
             Op::Tick,
             true,
             false,
             MatchState::InProgress,
             {"HasStarted"}},
        Case{"TickWaitingNotReady", MatchState::WaitingToStart, Op::Tick, false, false, MatchState::WaitingToStart,
             none},
        Case{"TickStartsAndEndsInOneCall",
             MatchState::WaitingToStart,
             Op::Tick,
             true,
             true,
             MatchState::WaitingPostMatch,
             {"HasStarted", "HasEnded"}},
        Case{"TickInProgressReadyToEnd",
             MatchState::InProgress,
             Op::Tick,
             true,
             true,
             MatchState::WaitingPostMatch,
             {"HasEnded"}},
        Case{"TickEnteringDoesNothing", MatchState::EnteringMap, Op::Tick, true, true, MatchState::EnteringMap, none},
        Case{"EndMatch", MatchState::InProgress, Op::EndMatch, true, false, MatchState::WaitingPostMatch, {"HasEnded"}},
        Case{"EndMatchOutsideProgress", MatchState::WaitingToStart, Op::EndMatch, true, false,
             MatchState::WaitingToStart, none},
        Case{"Abort", MatchState::InProgress, Op::AbortMatch, true, false, MatchState::Aborted, {"Aborted"}},
        Case{"AbortTwice", MatchState::Aborted, Op::AbortMatch, true, false, MatchState::Aborted, none},
        Case{"SetState", MatchState::InProgress, Op::SetLeaving, true, false, MatchState::LeavingMap, {"LeavingMap"}},
        Case{"SetSameState", MatchState::LeavingMap, Op::SetLeaving, true, false, MatchState::LeavingMap, none}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// LeavingMap counts as both started and ended, while Aborted counts as started but not ended, so
// neither answer can be derived from the other.
TEST(GameModeTest, StartedAndEndedTests) {
    ProbeMode mode;
    struct Row {
        MatchState state;
        bool started, ended;
    };
    for (const Row& r : {Row{MatchState::EnteringMap, false, false}, Row{MatchState::WaitingToStart, false, false},
                         Row{MatchState::InProgress, true, false}, Row{MatchState::WaitingPostMatch, true, true},
                         Row{MatchState::LeavingMap, true, true}, Row{MatchState::Aborted, true, false}}) {
        mode.matchState = r.state;
        EXPECT_EQ(mode.HasMatchStarted(), r.started) << static_cast<int>(r.state);
        EXPECT_EQ(mode.HasMatchEnded(), r.ended) << static_cast<int>(r.state);
    }
}

TEST(GameModeTest, StartPlayEnablesTheMode) {
    ProbeMode mode;
    EXPECT_FALSE(mode.Enabled());
    mode.StartPlay();
    EXPECT_TRUE(mode.Enabled());
    EXPECT_TRUE(mode.IsMatchInProgress());
}

}  // namespace
