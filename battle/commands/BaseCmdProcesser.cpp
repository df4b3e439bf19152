/*
 * Unpacks the common fields of a command line, then hands the line to the derived processor unless
 * a tutorial battle ignores it.
 */
#include "battle/commands/BaseCmdProcesser.h"

#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

// Battle types of the three tutorials.
constexpr int kGuide1 = 4;
constexpr int kGuide2 = 5;
constexpr int kGuide3 = 7;

// Inline in Process: every command line asks.
bool Filtered(int cmd, int camp) {
    const BattleDataMgr* data = BattleDataMgr::Instance();
    const int type = data->BattleType();
    if (type != kGuide1 && type != kGuide2 && type != kGuide3) return false;
    if (camp == data->OwnCamp()) return false;
    // In battle type 5, command 24 from the other camp is dropped, while 27 runs.
    return (cmd >= 21 && cmd <= 26) || cmd == 62;
}

}  // namespace

void BaseCmdProcesser::Process(int cmd, std::span<const int> args, std::string_view msg) {
    QUOR_ASSERT_MAIN_THREAD("BaseCmdProcesser::Process");
    pCmd_ = cmd;
    pMsg_ = msg;
    // Missing fields count as 0, so a line without a camp is treated as camp 0.
    FrameRate_ = args.size() > 0 ? args[0] : 0;
    Camp_ = args.size() > 1 ? args[1] : 0;
    if (!Filtered(cmd, Camp_)) OnProcess(args);
    pMsg_ = {};
}

// Tests the values stored by the latest Process call.
bool BaseCmdProcesser::IsFilter() const { return Filtered(pCmd_, Camp_); }

void BaseCmdProcesser::LogProcessError() const { Engine::EngineLogger::LogErrorFormat("process cmd error:{0}", pMsg_); }

}  // namespace Quor
