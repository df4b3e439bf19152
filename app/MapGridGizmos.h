#pragma once
// Debug drawing of a map model's grid: for "CampA" (green) and "CampB" (red), the lane points of its
// "Points" child as small spheres joined by arrows, a cube at each child of "Cells", and a large sphere
// at "SuperPoint". A missing child skips its part. Attached to the map model's grid object; drawn over
// the scene by the debug GUI through the main camera.
#include "host/Behaviour.h"
#include "host/Math.h"

#include <vector>

namespace Quor {

struct GizmoLine {
    Host::Vector3 from;
    Host::Vector3 to;
    Host::Color color;
};

class MapGridGizmos : public Host::Behaviour {
public:
    ~MapGridGizmos() override;

    int cellRow = 3;
    int cellColumn = 5;
    int cellSize = 76;  // the cube's edge in hundredths
    int cellMargin = 10;

    // The gizmos as world-space lines.
    std::vector<GizmoLine> Lines() const;

    static constexpr int kCircleSegments = 16;  // per great circle of a sphere

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Draw() const;
    int panelId_ = 0;
};

}  // namespace Quor
