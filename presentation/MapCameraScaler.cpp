#include "presentation/MapCameraScaler.h"

void MapCameraScaler::FitCameraSize() { cameraSize = fitSize; }
