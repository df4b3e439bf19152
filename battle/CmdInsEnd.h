#pragma once
// 66: the battle is over; the camp field is the winning camp. Disconnects and closes the battle
// connection without reconnecting, then ends the scene.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

class CmdInsEnd final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
