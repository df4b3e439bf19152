#pragma once
// The processors of the player and talent lines: kill energy (28), talent launched (45), talent replaced
// (47), energy (61), life (62), melee ranking (67), melee target (68) and survival phase (69). Payload from
// args[2] on; 68 and 69 take their value from the camp field.
#include "battle/commands/BaseCmdProcesser.h"

namespace Quor {

class Summoner;

// The camp's player, or null after logging the line.
class PlayerCmdProcesser : public BaseCmdProcesser {
protected:
    Summoner* FindPlayer() const;
};

class CmdModPlayerKillEnergy final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdTalentSkill final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdModTalentId final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdModPlayerMoney final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdModPlayerHP final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdModPlayerRanking final : public PlayerCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdSelectAtkPlayer final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

class CmdModPhase final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
