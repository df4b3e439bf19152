#pragma once
// What floats over a monster: its HP bar, the damage numbers of its hits (six slots, each busy for 700 ms
// of battle time) and the icons of its states, reference-counted because several states may show one
// icon. Elements of the batched HUD canvases; shown only for camps in the Normal display state. The idle
// icons are pooled for the whole battle by the battle's HUD (`StateHUDPool`), not by any one monster.
// Main thread only.
#include "battle/actors/Monster.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IClear.h"
#include "engine/battleworld/IUpdateRender.h"
#include "presentation/HUDElements.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quor {

class StateHUD {
public:
    explicit StateHUD(const std::string& icon);
    ~StateHUD();
    StateHUD(const StateHUD&) = delete;
    StateHUD& operator=(const StateHUD&) = delete;

    void Retain();
    // True when the icon just stopped being shown.
    bool Release();
    void Clear();
    // The image goes back to its canvas.
    void Dispose();

    // Null once the image canvas was disposed.
    Engine::HUDImage* Image() const;
    const std::string& Skin() const { return skin; }
    int referenceCount = 0;

private:
    Engine::HUDImage* image = nullptr;
    std::string skin;
    int generation = 0;
};

// The idle state icons of the battle, by icon name; disposed with the battle's HUD.
class StateHUDPool {
public:
    static StateHUDPool& Instance();
    // An idle icon of that name, or a new one.
    std::unique_ptr<StateHUD> Take(const std::string& icon);
    void Return(std::unique_ptr<StateHUD> hud);
    std::size_t Count(const std::string& icon) const;
    void Dispose();

private:
    std::map<std::string, std::deque<std::unique_ptr<StateHUD>>, std::less<>> pool;
};

class MonsterHUDComponent : public Engine::EntityComponent<Monster>,
                            public Engine::IUpdateRender,
                            public Engine::IClear,
                            public IMonsterHUD {
public:
    static constexpr int MaxHUDTextCount = 6;
    static constexpr int HUDAnimCostTime = 700;
    static constexpr int MaxStateIcons = 5;

    ~MonsterHUDComponent() override;

    bool PlayHUDDamage(int hp, bool isCritical);
    void PlayHUDState(const std::string& icon, bool isAdd);

    void PlayDamage(int damage, bool isCritical) override { PlayHUDDamage(damage, isCritical); }
    void ShowStateIcon(const std::string& icon) override { PlayHUDState(icon, true); }
    void ReleaseStateIcon(const std::string& icon) override { PlayHUDState(icon, false); }

    void Initial() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Tick() override;
    void Update(float delta) override;
    void Clear() override;
    void Dispose() override;

    // Null when none was made or its canvas was disposed.
    Engine::HUDProgress* HpBar() const;
    const std::vector<std::unique_ptr<StateHUD>>& States() const { return hudsState; }

    bool showHpBar = false;
    int targetHpProgress = 100;
    int smoothHpProgress = 100;
    std::map<int, int> hudsTime;

private:
    bool CampNormal() const;
    void EnsureHpBar();
    void ReleaseStateHUDToPool(std::size_t index);

    Engine::HUDProgress* hpBar = nullptr;
    int hpBarGeneration = 0;
    std::vector<std::unique_ptr<StateHUD>> hudsState;
};

}  // namespace Quor
