#pragma once
// The processors of the hero lines: buy (1), merge, copy and change (2, 3, 6), cell swap (4), deletion (5)
// and hero state values (7, 8). Payload from args[2] on; args[1] is the camp.
#include "battle/commands/BaseCmdProcesser.h"
#include "host/Math.h"

namespace Quor {

class Hero;

// The common base of the creating processors: the hero of [2] id with [3] instance id, [4] star level on
// cell [5]. A hero id without a table row, or a cell the camp's board lacks, is refused (logged).
class CreateHero : public BaseCmdProcesser {
protected:
    // The created and started hero, or null (logged).
    Hero* CreateHeroEntity(std::span<const int> args);
    void PlayEffect(int globalId, bool background) const;

    Host::Vector3 appearPos;  // view position of the hero of the last line
};

class CmdBuyHero final : public CreateHero {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdAddHero final : public CreateHero {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdChangeHeroCell final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdDeleteHero final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdUpdateHeroBuff final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
