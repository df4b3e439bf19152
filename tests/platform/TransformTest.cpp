/*
 * Checks the transform hierarchy and the Euler angle conversions. The hierarchy tests place a
 * parent and a child, change one of them or the link between them, and compare world and local
 * positions with values worked out by hand. The angle test converts to a rotation and back, and
 * needs no objects or loop.
 */
#include "host/Transform.h"

#include "host/FrameLoop.h"
#include "host/GameObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compares with a tolerance because turning by 90 degrees in floats leaves small remainders where
// exact maths gives 0.
void ExpectNear(const Host::Vector3& a, const Host::Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class TransformTest : public ::testing::Test {
protected:
    Host::FrameLoop loop{std::make_unique<Host::SteppedClock>()};
};

TEST_F(TransformTest, ChildFollowsParentInWorldSpace) {
    auto* parent = Host::GameObject::Create("p")->transform();
    auto* child = Host::GameObject::Create("c")->transform();
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(Host::Transform::Euler(0, 90, 0));
    child->SetParent(parent, false);
    child->SetLocalPosition({0, 0, 1});
    ExpectNear(child->position(), {11, 0, 0});  // +z turned 90 degrees about y is +x
    EXPECT_NEAR(Host::Transform::EulerAngles(child->rotation()).y, 90.0f, 1e-3f);

    // The offset from the parent is (0, 5, 0). It lies on the y axis the parent is turned about,
    // so the local position is the same.
    child->SetPosition({10, 5, 0});
    ExpectNear(child->localPosition(), {0, 5, 0});
    EXPECT_EQ(parent->childCount(), 1);
    EXPECT_EQ(parent->GetChild(0)->name(), "c");
    EXPECT_EQ(parent->GetChild(1), nullptr);
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementWhenAsked) {
    auto* parent = Host::GameObject::Create("p")->transform();
    auto* child = Host::GameObject::Create("c")->transform();
    parent->SetPosition({1, 2, 3});
    child->SetPosition({4, 4, 4});
    child->SetParent(parent, true);
    ExpectNear(child->position(), {4, 4, 4});
    // The parent is not turned or scaled, so local is world minus parent: (4 - 1, 4 - 2, 4 - 3).
    ExpectNear(child->localPosition(), {3, 2, 1});
    child->SetParent(nullptr, true);
    ExpectNear(child->position(), {4, 4, 4});
    EXPECT_EQ(parent->childCount(), 0);
}

TEST_F(TransformTest, ParentingIntoItsOwnSubtreeIsRefused) {
    auto* a = Host::GameObject::Create("a")->transform();
    auto* b = Host::GameObject::Create("b")->transform();
    b->SetParent(a);
    // Accepting this would close a loop, with each one the parent of the other; the earlier link
    // must survive the refusal.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
}

TEST(TransformMathTest, EulerRoundTrips) {
    struct Case {
        float x, y, z;
    };
    // Angles must come back in the range from 0 up to 360: 181 and 350 as they went in, not as
    // -179 and -10.
    for (const Case& c : {Case{0, 0, 0}, Case{10, 20, 30}, Case{0, 181, 0}, Case{350, 45, 5}, Case{0, 359, 0}}) {
        const Host::Vector3 e = Host::Transform::EulerAngles(Host::Transform::Euler(c.x, c.y, c.z));
        EXPECT_NEAR(e.x, c.x, 1e-3f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(e.y, c.y, 1e-3f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(e.z, c.z, 1e-3f) << c.x << "," << c.y << "," << c.z;
    }
}

}  // namespace
