#pragma once
// 64: the library enters (1) or leaves (2) its catch-up replay; the camp field carries the state.
// While it replays, rendering-only work is skipped.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

class CmdPursueFrame final : public BaseCmdProcesser {
public:
    static constexpr int EnterPursue = 1;
    static constexpr int LeavePursue = 2;

protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
