#pragma once
// 65: the library drew from its random source. The program's world draws its own; nothing to do.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

class CmdRandomGet final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int>) override {}
};

}  // namespace Quor
