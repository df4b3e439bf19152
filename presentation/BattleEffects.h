#pragma once
// The program's effect ports of the battle: the sprite effect pools, the trail puffs and the
// particle-template effects, fed by the battle's sprite models and renderer and by the effect bundles.
// One per program; each battle's end empties them. Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "presentation/FxManager.h"
#include "presentation/ParticleSystemManager.h"
#include "presentation/UIWrapEffect.h"

namespace Engine {

class BattleSprites;

class BattleEffects {
public:
    explicit BattleEffects(BattleSprites& sprites);

    // Sets the effect, trail and UI-hosted effect ports.
    void Fill(Quor::BattleScenePorts& ports);

    FxManager& Fx() { return fx_; }
    ParticleSystemManager& Puffs() { return puffs_; }
    UIWrapEffectManager& UiEffects() { return ui_; }

    // The UI point of a world point: the main camera's screen point, then the UI root's local point
    // of (x, y - screen height).
    static Host::Vector3 ConvertToUIPos(const Host::Vector3& world);

private:
    FxManager fx_;
    ParticleSystemManager puffs_;
    UIWrapEffectManager ui_;
};

}  // namespace Engine
