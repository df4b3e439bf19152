#pragma once
// The program's forms of the battle scene's sprite renderer and preload ports: the instanced sprite
// renderer over the world's main camera, and the sprite models of the battle loaded from their
// bundles (heroes and monsters of the character type, effects of the effect type) and handed to it
// by layer; the HUD package through the presentation; the boss icons of "HeroTemp". Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameAnimComponent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Engine {

class BattlePresentation;

class BattleSprites final : public Quor::ISpriteRenderer, public Quor::IBattleAssets {
public:
    explicit BattleSprites(BattlePresentation& presentation) : presentation_(presentation) {}
    ~BattleSprites() override;

    void Create() override;
    void AddToLayer(std::string_view layer, std::string_view model) override;
    void LateUpdate(float delta) override;
    void Dispose() override;
    std::string LayerStatistics(std::string_view layer) const override;

    bool LoadHeroModel(std::string_view skin) override;
    bool LoadMonsterAtlas(std::string_view atlas) override;
    bool LoadEffectAtlas(std::string_view atlas) override;
    bool LoadHudPackage() override;
    bool LoadBossIcons() override;
    std::shared_ptr<const Host::Sprite> MonsterIcon(std::string_view name) const override;

    // A battle model of that resource kind, loaded once; a name that failed is not tried again this battle.
    const FrameAnimComponent* LoadModel(std::uint8_t type, std::string_view name);
    ClusterRenderManager* Renderer() const { return renderer_.get(); }
    // A loaded model by name; null when it was not loaded (or failed).
    const FrameAnimComponent* Model(std::string_view name) const;
    // The boss icons of "HeroTemp" by sprite name.
    const std::map<std::string, std::shared_ptr<const Host::Sprite>, std::less<>>& MonsterIcons() const {
        return monsterIcons;
    }

private:
    const FrameAnimComponent* Load(std::uint8_t type, std::string_view name);

    BattlePresentation& presentation_;
    std::unique_ptr<ClusterRenderManager> renderer_;
    std::map<std::string, std::unique_ptr<FrameAnimComponent>, std::less<>> models_;
    std::map<std::string, std::shared_ptr<const Host::Sprite>, std::less<>> monsterIcons;
    std::vector<std::string> loadedBundles_;  // released at Dispose
    std::set<std::string, std::less<>> failed_;
};

}  // namespace Engine
