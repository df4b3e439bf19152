#pragma once
// Dragging a hero onto another: while a hero is dragged its picture follows the finger, the heroes it may
// be dropped on pulse white, the one under it amber, the others turn grey. On the drop the operation is
// chosen from the two heroes and handed to the battle library as one operation line; the board changes
// only when the library answers. Only view positions, colours and sort orders change here. Main thread only.
#include "battle/actors/Hero.h"
#include "battle/ports/ActorViews.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IUpdateRender.h"

#include <array>
#include <vector>

namespace Quor {

class HeroDragComponent : public Engine::EntityComponent<Hero>, public Engine::IUpdateRender {
public:
    static constexpr int kDragOrder = 9000;
    static constexpr int kMaxStarGlobal = 2;
    static constexpr Color32 white{255, 255, 255, 255};
    static constexpr Color32 collision{255, 192, 0, 255};
    static constexpr std::array<float, 2> selectAlpha{102, 13};
    static constexpr std::array<float, 2> collisionAlpha{90, 13};

    void OnEnable() override;
    void OnDisable() override;

    // Event 201: pick-up (down) or drop of `selected`.
    void OnSelectedHero(bool down, Hero* selected, Host::Vector3 offset);
    // Event 202: the library refused an operation; every own hero snaps back.
    void OnDragError();
    // 0 no operation; 2 to 6 the operation number of this hero dropped on `target`.
    int CheckDragResult(const Hero* target) const;
    // Sends "result,camp,fromCell,toCell" for results 2 to 6.
    void SendBattleOptMsg(int result, int fromCell, int toCell) const;
    void Update(float delta) override;

    void SetColorTipState(int state);

    std::vector<Hero*> mergerHeroes;
    Hero* colliderHero = nullptr;
    bool isDrag = false;
    Host::Vector3 offsetPos;
    Color32 targetColor;
    std::array<float, 2> targetAlpha{0, 0};
    int colorTipState = 0;
    float smoothVal = 0;
    int addition = 0;

private:
    void Register(bool on);
    void FindCollision();
    void CalcDragEnd();
    void MoveView(const Host::Vector3& position);
    void PlayColorTip(float delta);

    bool registered = false;
};

}  // namespace Quor
