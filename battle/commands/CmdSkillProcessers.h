#pragma once
// The processors of the pitfall lines (42, 43, 46, 48, 49), the cell effect (50) and the visible part of
// a skill cast (41). Payload from args[2] on.
#include "battle/commands/BaseCmdProcesser.h"

namespace Config {
class ConfigSkillUnit;
}
namespace Engine {
class BattleEntity;
}

namespace Quor {

// 41: [2] caster type, [3] caster instance id, [4] skill id, [5] life time (ms), [6] target camp,
// [7] target type, [8] target value, [9] launch cell of a player cast. Dropped while rendering is off.
class CmdSkillSelectTarget final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;

private:
    bool MeleeCast(std::span<const int> args);
    void PlayProjectile(Engine::BattleEntity& world, const Config::ConfigSkillUnit& skill, std::span<const int> args);
};

// 42: [4] skill id, [5] attacking camp, [6] lane distance, [7] instance id.
class CmdSkillAddPitfall final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 43: [2] instance id.
class CmdSkillDeletePitfall final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 46: [2] instance id, [3] lane distance; camps shown Normal only.
class CmdModPitfallDist final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 48: [2] instance id; camps shown Normal only.
class CmdSkillCoolPitfall final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 49: [2] instance id.
class CmdSkillActivePitfall final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

// 50: [2] cell index, [3] skill id.
class CmdPosAddBuff final : public BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override;
};

}  // namespace Quor
