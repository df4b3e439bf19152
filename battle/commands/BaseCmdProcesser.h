#pragma once
// The base of every command processor: one instance per class per battle, registered under its command
// numbers by the handler's table (LogicCmdHandler.cpp). Main thread only.
#include <span>
#include <string_view>

namespace Quor {

class BaseCmdProcesser {
public:
    virtual ~BaseCmdProcesser() = default;

    // Stores the line's properties, then runs OnProcess unless the line is filtered. `args` holds the
    // fields after the command number (frame, camp, payload...) and is valid during the call only.
    void Process(int cmd, std::span<const int> args, std::string_view msg);
    // Tutorial battles ignore the other camp's monster lines (21-26) and life line (62).
    bool IsFilter() const;

    int pCmd() const { return pCmd_; }
    // The line being processed; valid during Process only.
    std::string_view pMsg() const { return pMsg_; }
    int FrameRate() const { return FrameRate_; }
    int Camp() const { return Camp_; }

protected:
    virtual void OnProcess(std::span<const int> args) = 0;
    // "process cmd error:{0}" with the whole line.
    void LogProcessError() const;

private:
    int pCmd_ = 0;
    std::string_view pMsg_;  // the caller's line, not copied: every use is inside Process
    int FrameRate_ = 0;
    int Camp_ = 0;
};

}  // namespace Quor
