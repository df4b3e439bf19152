/*
 * Keeps one orthographic size in step with the screen's shape and moves it along a curve between
 * the fitted size and that size plus maxOffset. Fit computes fitSize, and the two Play methods set
 * up a zoom that Tick advances until the elapsed time reaches the curve's last key. Sizes reach
 * the cameras through SetSize, which skips a value equal to the last one. Start has to run before
 * a zoom, because it reads the curve's duration.
 */
#include "presentation/MapCameraScaler.h"

#include "host/Screen.h"
#include "host/Time.h"

#include <utility>

MapCameraScaler::~MapCameraScaler() {
    if (instance_ == this) instance_ = nullptr;
}

void MapCameraScaler::Start() {
    instance_ = this;
    if (referenceResolution.y > 0) {
        // For 1080 x 1920 this gives 9.6 with aspect 0.5625. Their product, 5.4, is the half width
        // that Fit preserves, so a screen of aspect 0.45 gets 5.4 / 0.45 = 12.
        referenceSize = referenceResolution.y / 100.0f * 0.5f;
        scaleFactorReference = referenceResolution.x / referenceResolution.y;
    }
    Fit(Host::Screen::width(), Host::Screen::height());
    // An empty curve leaves the duration at 0, so the first Tick ends a zoom at once.
    lastTime = curve.length() > 0 ? curve.keys().back().time : 0.0f;
}

void MapCameraScaler::SetReferenceWidth(float units) {
    if (!(units > 0.0f) || referenceResolution.x <= 0.0f) return;
    const float aspect = referenceResolution.x / referenceResolution.y;
    referenceResolution = {units * 100.0f, units * 100.0f / aspect};
    referenceSize = referenceResolution.y / 100.0f * 0.5f;
    scaleFactorReference = aspect;
    const Host::Vector2 screen = screenSize;
    // Forgetting the fitted screen gets past Fit's unchanged-size check, so the same screen is
    // fitted again.
    screenSize = {0.0f, 0.0f};
    if (screen.y > 0.0f)
        Fit(static_cast<int>(screen.x), static_cast<int>(screen.y));
    else
        Fit(Host::Screen::width(), Host::Screen::height());
}

void MapCameraScaler::Update() {
    if (animState != 0) Tick(Host::Time::deltaTime());
}

void MapCameraScaler::Fit(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const Host::Vector2 size{static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    if (size.x == screenSize.x && size.y == screenSize.y) return;
    screenSize = size;
    // The visible width stays the reference width: 2 x fitSize x aspect = reference width / 100.
    fitSize = referenceSize * scaleFactorReference / (size.x / size.y);
    for (Host::Camera* camera : cameras)
        if (camera) camera->aspect = size.x / size.y;
    SetSize(fitSize);
}

void MapCameraScaler::SetSize(float size) {
    if (size == currSize) return;
    currSize = size;
    for (Host::Camera* camera : cameras)
        if (camera) camera->orthographicSize = size;
}

void MapCameraScaler::Tick(float delta) {
    if (animState == 0) return;
    elapseTime += delta;
    float f = curve.Evaluate(elapseTime);
    if (elapseTime >= lastTime) {
        animState = 0;
        if (auto done = std::exchange(onComplete, nullptr)) done();
        f = 1.0f;
    }
    SetSize(startSize + f * (targetSize - startSize));
}

void MapCameraScaler::FinishRunning() {
    if (animState == 0) return;
    // The state goes idle and the callback is moved out before it runs, so a callback that
    // re-enters this class finds no zoom to finish and is not run twice.
    animState = 0;
    if (auto done = std::exchange(onComplete, nullptr)) done();
}

void MapCameraScaler::FitCameraSize() { SetSize(fitSize); }

void MapCameraScaler::CorrectInSize() {
    FinishRunning();
    SetSize(fitSize + maxOffset);
}

void MapCameraScaler::PlayInAnimation(std::function<void()> done) {
    FinishRunning();
    SetSize(fitSize + maxOffset);
    startSize = currSize;
    targetSize = fitSize;
    elapseTime = 0.0f;
    animState = 1;
    onComplete = std::move(done);
}

void MapCameraScaler::PlayOutAnimation(std::function<void()> done) {
    FinishRunning();
    // Starting from currSize lets an interrupted zoom-in turn round without a jump.
    startSize = currSize;
    targetSize = fitSize + maxOffset;
    elapseTime = 0.0f;
    animState = 2;
    onComplete = std::move(done);
}
