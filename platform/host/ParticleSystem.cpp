/*
 * Runs two CPU effects, particles and ribbon trails, and turns each into a mesh for the renderer.
 * Update passes the frame time to Simulate, which ages and drops old elements, adds new ones and
 * refills the vertex and index buffers. GetDrawable then hands out that mesh, or refuses when
 * there is nothing to draw. Particle positions are local to the object and trail points are in
 * world space, so the two use different matrices. The JSON parsers work on copies and write the
 * result once all of it is accepted.
 */
#include "host/ParticleSystem.h"

#include "host/HtmlColor.h"
#include "host/Time.h"
#include "host/Transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Host {
namespace {

using Json = nlohmann::json;

constexpr float kPi = 3.14159265358979f;

Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Mul(const Vector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

std::shared_ptr<Material> ParticleMaterial() {
    auto material = std::make_shared<Material>("Host/VertexColor");
    material->renderQueue = RenderQueue::Transparent;
    material->blendMode = BlendMode::Alpha;
    material->SetColor("_Color", {1, 1, 1, 1});
    return material;
}

Color32 ToColor32(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool ReadColor(const Json& value, Color& out) {
    if (value.is_string()) return ParseHtmlColor(value.get<std::string>(), out);
    if (!value.is_array() || value.size() < 3 || value.size() > 4) return false;
    // Alpha starts at 1, so the three numbers [1, 0, 0] give an opaque red.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) return false;
        c[i] = value[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// A missing key is a success that leaves out as it was; false means the key is there with the
// wrong type. The match is strict, so 1 is refused for a bool. A fraction read into an int is cut,
// so a burst of 2.7 becomes 2.
template <class T>
bool Read(const Json& object, const char* key, T& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else {
        if (!it->is_number()) return false;
    }
    out = it->get<T>();
    return true;
}

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Quad corners of a billboard, counter-clockwise from the lower left.
constexpr Vector2 kCorners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};

}  // namespace

bool ParseParticleTemplate(std::string_view text, ParticleTemplate& out, std::string* error) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return Fail(error, "not a JSON object");
    // Starting from out rather than from fresh defaults lets missing keys keep the caller's
    // values.
    ParticleTemplate t = out;
    if (!Read(json, "duration", t.duration) || !Read(json, "loop", t.loop) ||
        !Read(json, "playOnAwake", t.playOnAwake) || !Read(json, "rate", t.rate) || !Read(json, "burst", t.burst) ||
        !Read(json, "lifetime", t.lifetime) || !Read(json, "startSpeed", t.startSpeed) ||
        !Read(json, "spread", t.spread) || !Read(json, "startSize", t.startSize) || !Read(json, "endSize", t.endSize) ||
        !Read(json, "maxParticles", t.maxParticles) || !Read(json, "sortingOrder", t.sortingOrder))
        return Fail(error, "a value of the wrong type");
    for (const char* key : {"startColor", "endColor"}) {
        auto it = json.find(key);
        // The first letter is enough to tell the two keys apart.
        if (it != json.end() && !ReadColor(*it, key[0] == 's' ? t.startColor : t.endColor))
            return Fail(error, std::string("bad colour ") + key);
    }
    if (auto it = json.find("gravity"); it != json.end()) {
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
            !(*it)[2].is_number())
            return Fail(error, "gravity is not three numbers");
        t.gravity = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    }
    // A 16-bit index list holds 4 vertices per particle.
    if (!(t.duration > 0) || !(t.lifetime > 0) || t.rate < 0 || t.burst < 0 || t.maxParticles < 1 ||
        t.maxParticles > 16000 || t.startSize < 0 || t.endSize < 0)
        return Fail(error, "a value out of range");
    out = t;
    return true;
}

ParticleSystem::ParticleSystem(const ParticleTemplate& settings)
    : settings_(settings), startColor_(settings.startColor) {
    sharedMaterial = ParticleMaterial();
    sortingOrder = settings_.sortingOrder;
    const auto max = static_cast<std::size_t>(settings_.maxParticles);
    // particles_ has its full length from the start, and count_ alone says how many are live. The
    // reserves below cover a quad for each slot, so Rebuild does not have to grow them.
    particles_.resize(max);
    vertices_.reserve(max * 4);
    indices_.reserve(max * 6);
}

void ParticleSystem::Awake() {
    if (settings_.playOnAwake) Play();
}

void ParticleSystem::Play() {
    // Calling Play while playing does not repeat the burst. After a Stop, a new cycle starts
    // beside the particles still alive.
    if (playing_) return;
    playing_ = true;
    cycleTime_ = 0;
    emitCarry_ = 0;
    Emit(settings_.burst);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    count_ = 0;
    Rebuild();
}

// Fills the slots just after the live ones and drops whatever exceeds maxParticles. The mesh is
// not touched here; Simulate calls Rebuild after its last Emit.
void ParticleSystem::Emit(int n) {
    const float spread = settings_.spread * kPi / 180.0f;
    std::uniform_real_distribution<float> angle(-spread / 2, spread / 2);
    for (int i = 0; i < n && count_ < settings_.maxParticles; ++i) {
        const float a = angle(random_);
        Particle& p = particles_[static_cast<std::size_t>(count_++)];
        p.position = {0, 0, 0};
        // Angle 0 is straight up and a positive quarter turn points along negative x, so a spread
        // of 90 reaches 45 degrees to either side of up.
        p.velocity = {-std::sin(a) * settings_.startSpeed, std::cos(a) * settings_.startSpeed, 0};
        p.age = 0;
    }
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negated test so that NaN, like a negative step, counts as zero.
    if (!(dt > 0)) dt = 0;
    // Age and move; a dead particle takes the last live one's place.
    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= settings_.lifetime) {
            // i stays where it is, because the particle moved into this slot has not been aged in
            // this step yet.
            p = particles_[static_cast<std::size_t>(--count_)];
            continue;
        }
        // Velocity changes first and moves the particle in the same step: gravity of -10 over 0.1
        // s takes a resting particle to -1 and down by 0.1.
        p.velocity = Add(p.velocity, Mul(settings_.gravity, dt));
        p.position = Add(p.position, Mul(p.velocity, dt));
        ++i;
    }
    if (playing_) {
        cycleTime_ += dt;
        // Fractions of a particle are carried over: rate 10 with dt 0.25 adds 2.5, so 2 are
        // emitted and 0.5 stays, and the next step emits 3.
        emitCarry_ += settings_.rate * dt;
        // No more than the system holds: a huge rate then stays within an int.
        const float room = static_cast<float>(settings_.maxParticles);
        if (!(emitCarry_ < room)) emitCarry_ = room;
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        // A long step can cross several cycle ends: with duration 1, a step of 2.5 from 0 gives
        // two bursts and leaves 0.5. Without loop, emission stops at the first end while live
        // particles play out.
        while (cycleTime_ >= settings_.duration) {
            cycleTime_ -= settings_.duration;
            if (!settings_.loop) {
                playing_ = false;
                break;
            }
            Emit(settings_.burst);
        }
    }
    Rebuild();
}

void ParticleSystem::Rebuild() {
    vertices_.clear();
    indices_.clear();
    for (int i = 0; i < count_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        const float t = std::clamp(p.age / settings_.lifetime, 0.0f, 1.0f);
        // With sizes 0.2 to 0 and a lifetime of 1, a particle aged 0.25 is 0.15 wide.
        const float size = settings_.startSize + (settings_.endSize - settings_.startSize) * t;
        const Color32 color = ToColor32(Lerp(startColor_, settings_.endColor, t));
        // The second particle starts at vertex 4 and uses 4, 5, 6 and 4, 6, 7. At the parser's
        // limit of 16000 particles the highest index is 63999, which still fits 16 bits.
        const auto base = static_cast<std::uint16_t>(vertices_.size());
        for (int c = 0; c < 4; ++c)
            vertices_.push_back(
                {{p.position.x + kCorners[c].x * size, p.position.y + kCorners[c].y * size, p.position.z},
                 color,
                 {kCorners[c].x + 0.5f, kCorners[c].y + 0.5f}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(static_cast<std::uint16_t>(base + k));
    }
    mesh_.SetVertices(vertices_);
    mesh_.SetIndices(std::span<const std::uint16_t>(indices_));
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

bool ParticleSystem::GetDrawable(Drawable& out) {
    if (count_ == 0 || !sharedMaterial) return false;
    out.mesh = &mesh_;
    out.subMesh = 0;
    out.material = sharedMaterial.get();
    out.matrix = LocalToWorld(*transform());
    return true;
}

TrailRenderer::TrailRenderer() {
    sharedMaterial = ParticleMaterial();
    vertices_.reserve(kMaxPoints * 2);
    indices_.reserve((kMaxPoints - 1) * 6);
}

void TrailRenderer::Clear() {
    count_ = 0;
    vertices_.clear();
    indices_.clear();
    mesh_.SetVertices(vertices_);
    mesh_.SetIndices(std::span<const std::uint16_t>(indices_));
}

void TrailRenderer::Simulate(float dt) {
    if (!(dt > 0)) dt = 0;
    // Points are stored oldest first and age together, so the expired ones form a prefix. With
    // time 0.5 and ages 0.6, 0.5 and 0.2, dead becomes 2 and the third point moves to slot 0.
    int dead = 0;
    for (int i = 0; i < count_; ++i) {
        points_[i].age += dt;
        if (points_[i].age >= time) dead = i + 1;
    }
    if (dead > 0) {
        std::copy(points_ + dead, points_ + count_, points_);
        count_ -= dead;
    }
    const Vector3 here = transform()->position();
    // The distance is measured from the last stored point, so slow movement adds up over frames.
    // The empty case is tested first because there is no last point to read.
    const bool moved = count_ == 0 || Sub(here, points_[count_ - 1].position).magnitude() >= minVertexDistance;
    if (moved) {
        // A full trail gives up its oldest point, so the head keeps following the object.
        if (count_ == kMaxPoints) {
            std::copy(points_ + 1, points_ + count_, points_);
            --count_;
        }
        points_[count_++] = {here, 0};
    }
    vertices_.clear();
    indices_.clear();
    for (int i = 0; i < count_ && count_ >= 2; ++i) {
        // The direction at a point runs between its two neighbours; at either end the point itself
        // stands in for the absent one.
        const Vector3 prev = points_[std::max(i - 1, 0)].position;
        const Vector3 next = points_[std::min(i + 1, count_ - 1)].position;
        Vector3 dir = Sub(next, prev);
        const float length = dir.magnitude();
        // The neighbours coincide when the object goes out and straight back; the fixed direction
        // avoids dividing by zero.
        dir = length > 1e-6f ? Mul(dir, 1.0f / length) : Vector3{1, 0, 0};
        // This is the direction turned a quarter turn in the xy plane: (1, 0, 0) gives (0, 1, 0).
        const Vector3 side{-dir.y, dir.x, 0};
        // The newest point is the head of the ribbon: full width, start colour.
        const float t = time > 0 ? std::clamp(points_[i].age / time, 0.0f, 1.0f) : 1.0f;
        // With widths 0.2 to 0, a point halfway through its life is 0.1 wide, so each edge lies
        // 0.05 from it.
        const float half = (startWidth + (endWidth - startWidth) * t) / 2;
        const Color32 color = ToColor32(Lerp(startColor, endColor, t));
        const Vector3& p = points_[i].position;
        vertices_.push_back({Add(p, Mul(side, half)), color, {t, 1}});
        vertices_.push_back({Sub(p, Mul(side, half)), color, {t, 0}});
        if (i > 0) {
            // Point i owns vertices 2i and 2i + 1. For i = 2, a is 2 and the segment back to point
            // 1 uses 2, 3, 5 and 2, 5, 4.
            const auto a = static_cast<std::uint16_t>((i - 1) * 2);
            for (int k : {0, 1, 3, 0, 3, 2}) indices_.push_back(static_cast<std::uint16_t>(a + k));
        }
    }
    mesh_.SetVertices(vertices_);
    mesh_.SetIndices(std::span<const std::uint16_t>(indices_));
}

void TrailRenderer::Update() { Simulate(Time::deltaTime()); }

bool TrailRenderer::GetDrawable(Drawable& out) {
    if (indices_.empty() || !sharedMaterial) return false;
    out.mesh = &mesh_;
    out.subMesh = 0;
    out.material = sharedMaterial.get();
    out.matrix = Matrix4x4::identity();
    return true;
}

bool ParseTrailTemplate(std::string_view text, TrailRenderer& out, std::string* error) {
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return Fail(error, "not a JSON object");
    float time = out.time, startWidth = out.startWidth, endWidth = out.endWidth, minDistance = out.minVertexDistance;
    Color startColor = out.startColor, endColor = out.endColor;
    if (!Read(json, "time", time) || !Read(json, "startWidth", startWidth) || !Read(json, "endWidth", endWidth) ||
        !Read(json, "minVertexDistance", minDistance))
        return Fail(error, "a value of the wrong type");
    if (auto it = json.find("startColor"); it != json.end() && !ReadColor(*it, startColor))
        return Fail(error, "bad colour startColor");
    if (auto it = json.find("endColor"); it != json.end() && !ReadColor(*it, endColor))
        return Fail(error, "bad colour endColor");
    if (!(time > 0) || startWidth < 0 || endWidth < 0 || minDistance < 0) return Fail(error, "a value out of range");
    // Points already held stay; the new widths and colours reach the mesh at the next Simulate.
    out.time = time;
    out.startWidth = startWidth;
    out.endWidth = endWidth;
    out.minVertexDistance = minDistance;
    out.startColor = startColor;
    out.endColor = endColor;
    return true;
}

}  // namespace Host
