// Frames per second through the battle frame writer (record -> body -> packed frame) and reader
// (frame check -> view -> record), for a small operation and a four-player roster, with the heap
// allocations per frame.
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/BattleFrame.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"
#include "net/messages/ProtoBufShared.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/BattleMessages.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

GameMsg::MsgBattleOpt Operation() { return Testing::SelectTargetOperation(12345); }
GameMsg::MsgHero Roster() { return Testing::Roster(4); }

// Times building one frame again and again from an unchanged record. The record is made by the
// caller before the loop, so constructing it is neither timed nor counted as an allocation.
template <class Record>
void WriteFrames(benchmark::State& state, const Record& record, int id) {
    // One writer serves all iterations, so memory it takes on first use is averaged over the run
    // in allocs_per_frame.
    NetDriver::BaseStructSend frame;
    const long before = Testing::Allocations();
    for (auto _ : state) {
        frame.Reset(id);
        if (!NetDriver::ProtoBufShared::WriteBody(record, frame)) state.SkipWithError("write failed");
        frame.package();
        benchmark::DoNotOptimize(frame.buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Read after the loop, so this is the size of the last frame, once package() has finished it.
    state.counters["frame_bytes"] = static_cast<double>(frame.buffer.size());
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(state.iterations());
}

// Builds a single packed frame up front and then reads those same bytes on each pass. Writing is
// finished before the allocation count starts, so only the reading side shows in the figures.
template <class Record>
void ReadFrames(benchmark::State& state, const Record& record, int id) {
    NetDriver::BaseStructSend frame;
    frame.Reset(id);
    NetDriver::ProtoBufShared::WriteBody(record, frame);
    frame.package();
    const int length = static_cast<int>(frame.buffer.size());
    NetDriver::BaseStructRecv view(id);
    // Reused for the whole run: the figures describe filling a record that already held the
    // previous result, not a fresh one.
    Record received;
    std::string error;
    const long before = Testing::Allocations();
    for (auto _ : state) {
        if (!NetDriver::BattleFrame::Accept(frame.buffer.data(), length, id)) state.SkipWithError("frame refused");
        // Assigned on each pass because Clear() ended the previous one; the read then does not
        // depend on what Clear() leaves in the id.
        view.iMsgID = id;
        view.PointAtFrame(frame.buffer.data(), length);
        if (!NetDriver::ProtoBufShared::ReadBody(view, received, error)) state.SkipWithError("read failed");
        view.Clear();
        benchmark::DoNotOptimize(received);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(state.iterations());
}

void BM_WriteBattleOpt(benchmark::State& state) {
    WriteFrames(state, Operation(), GameMsg::BattleMsg::_MSG_BATTLE_OPT);
}
void BM_ReadBattleOpt(benchmark::State& state) { ReadFrames(state, Operation(), GameMsg::BattleMsg::_MSG_BATTLE_OPT); }
void BM_WriteHeroRoster(benchmark::State& state) { WriteFrames(state, Roster(), GameMsg::BattleMsg::_MSG_HERO); }
void BM_ReadHeroRoster(benchmark::State& state) { ReadFrames(state, Roster(), GameMsg::BattleMsg::_MSG_HERO); }

}  // namespace

BENCHMARK(BM_WriteBattleOpt);
BENCHMARK(BM_ReadBattleOpt);
BENCHMARK(BM_WriteHeroRoster);
BENCHMARK(BM_ReadHeroRoster);
BENCHMARK_MAIN();
