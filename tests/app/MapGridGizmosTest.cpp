// The grid gizmos: what each camp's lanes, cells and super point become, in its colour.
#include "app/MapGridGizmos.h"

#include "host/GameObject.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Quor::GizmoLine;
using Quor::MapGridGizmos;

// The parents in these tests stay at the origin, so the position given is the same in local and in
// world terms.
Host::GameObject* Child(Host::GameObject* parent, const std::string& name, Host::Vector3 position = {}) {
    Host::GameObject* child = Host::GameObject::Create(name);
    child->transform()->SetParent(parent->transform());
    child->transform()->SetPosition(position);
    return child;
}

// Lines per shape: a sphere is three circles, a cube has twelve edges, and an arrow is a shaft
// with two head strokes.
constexpr int kSphere = 3 * MapGridGizmos::kCircleSegments;
constexpr int kCube = 12;
constexpr int kArrow = 3;

// Comparing floats exactly works because the colours asked for are made of 0 and 1. Blue is not
// looked at.
int Count(const std::vector<GizmoLine>& lines, float red, float green) {
    int n = 0;
    for (const GizmoLine& l : lines) n += l.color.r == red && l.color.g == green ? 1 : 0;
    return n;
}

TEST(MapGridGizmosTest, EachCampDrawsItsLanesCellsAndSuperPointAndSkipsWhatIsMissing) {
    Host::GameObject* grid = Host::GameObject::Create("MapGrid");
    Host::GameObject* campA = Child(grid, "CampA");
    Host::GameObject* points = Child(campA, "Points");
    Child(points, "1", {0, 0, 0});
    Child(points, "2", {0, -2, 0});
    Child(points, "3", {3, -2, 0});
    Host::GameObject* cells = Child(campA, "Cells");
    Child(cells, "0", {1, 1, 0});
    Child(cells, "1", {2, 1, 0});
    Child(campA, "SuperPoint", {0, -7, 0});
    // CampB has its super point only.
    Child(Child(grid, "CampB"), "SuperPoint", {5, 5, 0});
    auto* gizmos = grid->AddComponent<MapGridGizmos>();

    const std::vector<GizmoLine> lines = gizmos->Lines();
    // CampA in green: a sphere at each of three points, an arrow between each neighbouring pair,
    // two cell cubes and the super point's sphere.
    EXPECT_EQ(Count(lines, 0, 1), 3 * kSphere + 2 * kArrow + 2 * kCube + kSphere);
    EXPECT_EQ(Count(lines, 1, 0), kSphere);
    // The two counts make up the whole list, so no line has a third colour.
    EXPECT_EQ(static_cast<int>(lines.size()), Count(lines, 0, 1) + Count(lines, 1, 0));

    // The first arrow: the line down from point 1 to point 2, then two strokes of 0.5 at point 2 turned
    // 30 degrees either way from straight back up.
    const GizmoLine* arrow = nullptr;
    // The bound leaves room for the two lines after the shaft, which are read as its head; the
    // test relies on that order.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].from == Host::Vector3{0, 0, 0} && lines[i].to == Host::Vector3{0, -2, 0}) arrow = &lines[i];
    ASSERT_NE(arrow, nullptr);
    for (const GizmoLine* head : {arrow + 1, arrow + 2}) {
        EXPECT_EQ(head->from, (Host::Vector3{0, -2, 0}));
        // The stroke rises by 0.5 * cos 30, about 0.433, and goes sideways by 0.5 * sin 30, which
        // is 0.25.
        EXPECT_NEAR(head->to.y - head->from.y, 0.5f * 0.866f, 1e-5f);
        EXPECT_NEAR(std::abs(head->to.x - head->from.x), 0.25f, 1e-5f);
    }
    // Both strokes are 0.25 off the shaft, so different x values mean one lies on each side.
    EXPECT_NE((arrow + 1)->to.x, (arrow + 2)->to.x);

    Host::GameObject::Destroy(grid);
}

TEST(MapGridGizmosTest, ACellIsACubeOfTheCellSizeInHundredthsAroundIt) {
    Host::GameObject* grid = Host::GameObject::Create("MapGrid");
    Child(Child(Child(grid, "CampB"), "Cells"), "0", {1, 1, 0});
    auto* gizmos = grid->AddComponent<MapGridGizmos>();
    // 200 hundredths are 2 units, 1 to each side of the centre (1, 1, 0), hence the corners (0, 0,
    // -1) and (2, 2, 1).
    gizmos->cellSize = 200;
    const std::vector<GizmoLine> lines = gizmos->Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCube));
    // Starts beyond every coordinate drawn, so the first point replaces both bounds.
    Host::Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const GizmoLine& l : lines) {
        EXPECT_EQ(l.color.r, 1.0f);
        for (const Host::Vector3& p : {l.from, l.to}) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        // Every edge is one axis long.
        const float length = std::abs(l.to.x - l.from.x) + std::abs(l.to.y - l.from.y) + std::abs(l.to.z - l.from.z);
        // The sum is 2 for an edge along one axis; a diagonal across a face would give 4.
        EXPECT_NEAR(length, 2.0f, 1e-5f);
    }
    EXPECT_EQ(low, (Host::Vector3{0, 0, -1}));
    EXPECT_EQ(high, (Host::Vector3{2, 2, 1}));
    Host::GameObject::Destroy(grid);
}

}  // namespace
