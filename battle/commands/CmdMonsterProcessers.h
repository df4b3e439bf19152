#pragma once
// The processors of the monster, wave and boss lines (21-27, 29). Payload from args[2] on.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

// 21: [2] monster id, [3] instance id, [4] HP, [5] walked distance.
class CmdAddMonster final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 22: [2] instance id.
class CmdDeleteMonster final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 23: [2] instance id, [3] new HP, [4] critical flag, [7] damage; camps shown Normal only.
class CmdModMonsterHp final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 24: [2] instance id, [3] walked distance; not for camps shown Hide.
class CmdModMonsterDist final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 25 and 26: [2] instance id, [3] state id, [4] value; camps shown Normal only.
class CmdUpdateMonsterBuff final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 27: the camp field is the wave id; [2] boss id.
class CmdWaveBoss final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 29: [2] boss id, [3] and [4] boss timer values; the own camp only.
class CmdAppearBoss final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
