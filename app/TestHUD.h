#pragma once
// The sandbox's HUD tryout: buttons that put up a HUD text, a critical-hit text, two progress bars and an
// animated image, so their looks and curves can be judged without a battle.
#include "host/Behaviour.h"
#include "host/Math.h"

#include <string>
#include <vector>

namespace Engine {
class HUDText;
class HUDProgress;
class HUDImage;
}  // namespace Engine

namespace Quor {

class TestHUD : public Host::Behaviour {
public:
    ~TestHUD() override;

    // The panel's buttons.
    Engine::HUDText* ShowHUDText();
    Engine::HUDText* ShowBaoJiHUDText();
    // Two bars at `progress` and scale 4: skin "normal" at the origin and "boss" at (0, 2, 0).
    void ShowHUDProgress();
    Engine::HUDImage* ShowHUDImage();

    int progress = 50;
    Host::Color color{1, 1, 1, 1};
    std::string tipText = "暴击110";
    std::string moveName = "move";
    std::string scaleName = "scale";
    std::string alphaName = "alpha";

    const std::vector<Engine::HUDProgress*>& Progresses() const { return progresses_; }

    void Start() override;
    // After every update, each bar shows `progress`.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void DrawPanel();

    Engine::HUDText* last_ = nullptr;
    std::vector<Engine::HUDProgress*> progresses_;
    int panelId_ = 0;
};

}  // namespace Quor
