#pragma once
// The terrain data a battle map is built from. Coordinates are integers in thousandths of a world unit.
#include <vector>

namespace Quor {

struct MVector2 {
    int x = 0;
    int y = 0;
};

// One camp's part of the terrain.
struct CampData {
    int rows = 0;
    int columns = 0;
    std::vector<MVector2> cells;   // hero cells; a cell's index is its position here
    std::vector<MVector2> points;  // the lane, in walking order
    MVector2 superPoint;
    MVector2 centerPoint;
};

struct MapData {
    int rows = 0;
    int columns = 0;
    MVector2 mapPos;  // centre of the map
    CampData campA;   // the local player's side
    CampData campB;   // the opponent's side
};

}  // namespace Quor
