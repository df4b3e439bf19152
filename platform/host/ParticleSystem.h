#pragma once
// A CPU particle emitter drawn as camera-facing quads in the transparent queue, one draw per system:
// emission by rate and by a burst at each cycle start, lifetime, start speed in a spread about up,
// size and colour over life, gravity. Particles live in the object's local space, so its transform
// (scale included) places the whole system. Its template is JSON ("ParticleSystem" component of a
// prefab). The mesh and particle buffers are sized once for maxParticles. Main thread only.
#include "host/Renderer.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

struct ParticleTemplate {
    float duration = 1.0f;  // one emission cycle, seconds
    bool loop = true;
    bool playOnAwake = true;
    float rate = 10.0f;  // particles per second
    int burst = 0;       // particles at the start of each cycle
    float lifetime = 1.0f;
    float startSpeed = 1.0f;
    float spread = 360.0f;  // degrees about up (0, 1, 0)
    float startSize = 0.2f;
    float endSize = 0.0f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    Vector3 gravity{0, 0, 0};
    int maxParticles = 100;
    int sortingOrder = 0;
};

// Fills `out` from the JSON object `text` (missing keys keep their defaults; colours as [r, g, b, a]
// or HTML colour texts); false with a reason on malformed text or out-of-range values.
bool ParseParticleTemplate(std::string_view text, ParticleTemplate& out, std::string* error = nullptr);

class ParticleSystem final : public Renderer {
public:
    explicit ParticleSystem(const ParticleTemplate& settings = {});

    const ParticleTemplate& settings() const { return settings_; }
    // The colour new particles start with (the template's until set).
    void SetStartColor(const Color& color) { startColor_ = color; }
    Color startColor() const { return startColor_; }

    void Play();
    // Emission ends; with clear the live particles go too.
    void Stop(bool clear = false);
    void Clear();
    bool isPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || count_ > 0; }
    int particleCount() const { return count_; }
    // Advances by dt seconds and rebuilds the mesh.
    void Simulate(float dt);

    void Awake() override;
    void Update() override;

protected:
    bool GetDrawable(Drawable& out) override;

private:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0;
    };
    void Emit(int n);
    void Rebuild();

    ParticleTemplate settings_;
    Color startColor_;
    std::vector<Particle> particles_;  // the first count_ are alive
    int count_ = 0;
    bool playing_ = false;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    std::minstd_rand random_{12345};
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    Mesh mesh_;
};

// A ribbon behind a moving object: a point per frame once it moved minVertexDistance, each living
// `time` seconds, drawn as a strip of two vertices per point narrowing from startWidth to endWidth.
// Points are in world space; Clear forgets them (so a jump draws no streak). Main thread only.
class TrailRenderer final : public Renderer {
public:
    static constexpr int kMaxPoints = 64;

    TrailRenderer();

    float time = 0.5f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    float minVertexDistance = 0.05f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};

    void Clear();
    int positionCount() const { return count_; }
    // Ages the points by dt, adds the object's position when it moved, rebuilds the mesh.
    void Simulate(float dt);
    void Update() override;

protected:
    bool GetDrawable(Drawable& out) override;

private:
    struct Point {
        Vector3 position;
        float age = 0;
    };
    Point points_[kMaxPoints];  // oldest first
    int count_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    Mesh mesh_;
};

// A template of either kind from a prefab component's JSON; false with a reason.
bool ParseTrailTemplate(std::string_view text, TrailRenderer& out, std::string* error = nullptr);

}  // namespace Host
