#pragma once
// Fits the battle cameras' orthographic size to the screen.
#include "util/TSingleton.h"

class MapCameraScaler : public Util::TSingleton<MapCameraScaler> {
public:
    float FitSize() const { return fitSize; }
    void SetFitSize(float size) { fitSize = size; }
    // The battle cameras' orthographic size now.
    float CameraSize() const { return cameraSize; }
    // Sets the cameras' size to the fit size at once.
    void FitCameraSize();

private:
    friend class Util::TSingleton<MapCameraScaler>;
    MapCameraScaler() = default;

    float fitSize = 0.0f;
    float cameraSize = 0.0f;
};
