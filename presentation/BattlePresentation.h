#pragma once
// The program's forms of the battle scene's HUD, camera and post-processing ports: the three HUD
// canvases (set up from the package "hudpackage" when first updated), the camera scaler on the
// world's main camera, and the alert overlay; also the targets of the battle's alerts and HUD texts.
// One per program; it outlives every battle scene. Main thread only.
#include "battle/ports/BattleAlert.h"
#include "battle/ports/BattleScenePorts.h"
#include "host/AnimationCurve.h"
#include "host/WindowEvent.h"
#include "presentation/BattleEffects.h"
#include "presentation/BattleSprites.h"
#include "presentation/MapCameraScaler.h"

#include <string>
#include <string_view>

namespace Engine {

class BattlePresentation : public Quor::IBattleAlert, public Quor::IBattleHud {
public:
    static constexpr const char* kHudPackage = "hudpackage";

    BattlePresentation();
    ~BattlePresentation() override;
    BattlePresentation(const BattlePresentation&) = delete;
    BattlePresentation& operator=(const BattlePresentation&) = delete;

    // Sets the sprite renderer, preload, HUD, camera and post-processing ports (the others stay as
    // they are) and makes this the target of the battle's alerts and HUD texts.
    void Fill(Quor::BattleScenePorts& ports);

    // Loads the HUD package through the resource manager and sets the canvases up; false (logged)
    // when it is missing. Once per battle: the scene's dispose lets the canvases go.
    bool LoadHudPackage();
    // The scene's scaler, made on the world's main camera when there is none.
    MapCameraScaler* Scaler();

    void AddPostProcess(std::string_view name, float arg) override;
    void ShowText(std::string_view text, const Host::Vector3& position) override;

    BattleSprites& Sprites() { return sprites_; }
    BattleEffects& Effects() { return effects_; }

    // A window event of the program's frame: pointer events reach the running battle's heroes (their
    // drag and drop); a press over a UI widget picks no hero.
    static void OnWindowEvent(const Host::WindowEvent& event, int width, int height);

    // The zoom curve of the battle camera: 0 to 1 in 0.8 s, easing in and out.
    Host::AnimationCurve zoomCurve = Host::AnimationCurve::EaseInOut(0, 0, 0.8f, 1);

private:
    struct HudPool;
    struct PostProcessPort;
    struct CameraPort;
    HudPool* text_;
    HudPool* progress_;
    HudPool* image_;
    PostProcessPort* postProcess_;
    CameraPort* camera_;
    bool hudLoaded_ = false;
    BattleSprites sprites_{*this};
    BattleEffects effects_{sprites_};
};

}  // namespace Engine
