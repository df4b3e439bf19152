/*
 * Draws the map's camp layout as coloured lines over the scene. Start registers a panel with the
 * debug overlay, whose callback is Draw; Draw asks Lines for the world-space segments, projects
 * both ends through the main camera and puts them on the background draw list. The lines are
 * rebuilt on each draw, so moved points show at once. The panel callback holds `this`, so the
 * panel must be removed before the object goes.
 */
#include "app/MapGridGizmos.h"

#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Transform.h"
#include "imgui/Overlay.h"

#include <imgui.h>

#include <cmath>
#include <numbers>

namespace Quor {
namespace {

Host::Vector3 Add(const Host::Vector3& a, const Host::Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Stands in for a sphere with three circles around c, in the XY, XZ and YZ planes, each of n
// segments. The last segment ends at k = n, a full turn, which closes the circle.
void Sphere(std::vector<GizmoLine>& out, const Host::Vector3& c, float r, const Host::Color& colour) {
    const int n = MapGridGizmos::kCircleSegments;
    for (int plane = 0; plane < 3; ++plane)
        for (int i = 0; i < n; ++i) {
            auto at = [&](int k) {
                const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
                const float u = r * std::cos(a), v = r * std::sin(a);
                return plane == 0 ? Add(c, {u, v, 0}) : plane == 1 ? Add(c, {u, 0, v}) : Add(c, {0, u, v});
            };
            out.push_back({at(i), at(i + 1), colour});
        }
}

// Corners are numbered 0 to 7, with one bit for each axis: a set bit means +h, a clear one -h. An
// edge joins two corners that differ in one bit and is added only from the corner where that bit
// is clear. So corner 0 gives the edges to 1, 2 and 4, corner 7 gives none, and the total is 12.
void Cube(std::vector<GizmoLine>& out, const Host::Vector3& c, float edge, const Host::Color& colour) {
    const float h = edge / 2;
    auto corner = [&](int i) { return Add(c, {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h}); };
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) out.push_back({corner(i), corner(i | bit), colour});
}

// A line from `a` to `b` and two head strokes of 0.5 at `b`, pointing back along the line turned by
// +30 and -30 degrees.
void Arrow(std::vector<GizmoLine>& out, const Host::Vector3& a, const Host::Vector3& b, const Host::Color& colour) {
    out.push_back({a, b, colour});
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Points with the same x and y have no direction to turn the head strokes by, and dividing by
    // the length would give NaN. The shaft alone is kept.
    if (length <= 0) return;
    const float ux = dx / length, uy = dy / length;
    constexpr float cosine = 0.866f, sine = 0.5f;
    // Example: from (0, 0) to (2, 0) the backward direction is (-1, 0), and the strokes end at
    // about (1.567, -0.25) and (1.567, 0.25).
    for (float s : {sine, -sine})
        out.push_back({b, Add(b, {0.5f * (ux * cosine - uy * s), 0.5f * (ux * s + uy * cosine), 0}), colour});
}

}  // namespace

MapGridGizmos::~MapGridGizmos() { DebugGui::Overlay::Instance().RemovePanel(panelId_); }

std::vector<GizmoLine> MapGridGizmos::Lines() const {
    std::vector<GizmoLine> out;
    const Host::Transform* root = transform();
    if (!root) return out;
    const std::pair<const char*, Host::Color> camps[] = {{"CampA", {0, 1, 0, 1}}, {"CampB", {1, 0, 0, 1}}};
    for (const auto& [name, colour] : camps) {
        const Host::Transform* camp = root->Find(name);
        // A missing camp or child is skipped, so a partly built map still shows the rest.
        if (!camp) continue;
        if (const Host::Transform* points = camp->Find("Points")) {
            const auto& list = points->children();
            for (std::size_t i = 0; i < list.size(); ++i) {
                Sphere(out, list[i]->position(), 0.15f, colour);
                // The last point has no successor: three points give three spheres and two arrows.
                if (i + 1 < list.size()) Arrow(out, list[i]->position(), list[i + 1]->position(), colour);
            }
        }
        // A cellSize of 50 gives cubes with an edge of 0.5 world units.
        if (const Host::Transform* cells = camp->Find("Cells"))
            for (const Host::Transform* cell : cells->children())
                Cube(out, cell->position(), static_cast<float>(cellSize) / 100.0f, colour);
        if (const Host::Transform* super = camp->Find("SuperPoint")) Sphere(out, super->position(), 0.5f, colour);
    }
    return out;
}

void MapGridGizmos::Start() {
    panelId_ = DebugGui::Overlay::Instance().AddPanel([this] { Draw(); });
}

void MapGridGizmos::OnDestroy() {
    DebugGui::Overlay::Instance().RemovePanel(panelId_);
    // The destructor removes the panel as well; with the id at 0 it does not pass the old one a
    // second time.
    panelId_ = 0;
}

void MapGridGizmos::Draw() const {
    Host::Camera* camera = Host::Camera::main();
    if (!camera || !gameObject() || !gameObject()->activeInHierarchy()) return;
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    for (const GizmoLine& line : Lines()) {
        const Host::Vector3 a = camera->renderCamera().WorldToScreenPoint(line.from, width, height);
        const Host::Vector3 b = camera->renderCamera().WorldToScreenPoint(line.to, width, height);
        // Screen points count from the bottom left; the debug GUI from the top left.
        draw->AddLine({a.x, size.y - a.y}, {b.x, size.y - b.y},
                      ImGui::GetColorU32(ImVec4(line.color.r, line.color.g, line.color.b, line.color.a)), 2.0f);
    }
}

}  // namespace Quor
