#pragma once
// Fits the battle cameras' orthographic size so that the board fills the screen's width whatever
// its aspect, and plays the zoom-in at a battle's start and the zoom-out at its end along a curve
// (0 = start size, 1 = target size). A component of the battle scene. Main thread only.
#include "host/AnimationCurve.h"
#include "host/Behaviour.h"
#include "host/Camera.h"
#include "host/Math.h"

#include <functional>
#include <vector>

class MapCameraScaler : public Host::Behaviour {
public:
    static constexpr float maxOffset = 1.0f;  // the zoomed-out view's extra orthographic size

    // The started scaler of the scene; null before one starts and after it is destroyed.
    static MapCameraScaler* Instance() { return instance_; }
    ~MapCameraScaler() override;

    Host::Vector2 referenceResolution{1080.0f, 1920.0f};
    std::vector<Host::Camera*> cameras;  // owned by the scene
    Host::AnimationCurve curve;

    // Becomes the instance, fits the screen (Host::Screen) and takes the zoom's duration from the curve.
    void Start() override;
    // The running zoom's step by the engine frame's time.
    void Update() override;

    // Fits a screen of that size when it differs from the one fitted last; a screen without height
    // fits nothing.
    void Fit(int screenWidth, int screenHeight);
    // One zoom step of `delta` seconds; at the curve's end the zoom's callback runs, then the final size.
    void Tick(float delta);

    // A design resolution as wide as `units` world units (at 100 pixels per unit, the reference
    // aspect kept), refitted at once: the battle sets it from its map so both boards fill the width.
    void SetReferenceWidth(float units);

    // The cameras to the fitted size; a running zoom continues.
    void FitCameraSize();
    // Ends a running zoom (its callback runs: an end of battle waiting on it still happens) and sets
    // the cameras to the fitted size + maxOffset.
    void CorrectInSize();
    // From fitSize + maxOffset to fitSize. A zoom it replaces runs its callback first.
    void PlayInAnimation(std::function<void()> onComplete = {});
    // From the current size to fitSize + maxOffset. A zoom it replaces runs its callback first.
    void PlayOutAnimation(std::function<void()> onComplete = {});

    float FitSize() const { return fitSize; }
    void SetFitSize(float size) { fitSize = size; }
    // The size given to the cameras last.
    float CameraSize() const { return currSize; }
    float LastTime() const { return lastTime; }
    int AnimState() const { return animState; }

private:
    void SetSize(float size);
    // Ends the running zoom, running its callback.
    void FinishRunning();

    inline static MapCameraScaler* instance_ = nullptr;
    float referenceSize = 9.6f;
    float scaleFactorReference = 0.5625f;
    Host::Vector2 screenSize{0.0f, 0.0f};
    float fitSize = 0.0f;
    float currSize = 0.0f;
    float lastTime = 0.0f;
    float startSize = 0.0f;
    float targetSize = 0.0f;
    float elapseTime = 0.0f;
    int animState = 0;  // 0 idle, 1 zooming in, 2 zooming out
    std::function<void()> onComplete;
};
