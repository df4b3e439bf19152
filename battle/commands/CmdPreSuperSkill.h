#pragma once
// 44: the announcement of a hero's super skill. The cast itself arrives as its own lines; nothing to do.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

class CmdPreSuperSkill final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int>) override {}
};

}  // namespace Quor
