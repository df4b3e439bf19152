#pragma once
// The terrain data a battle map is built from.

namespace Quor {

// One camp's part of the terrain.
struct CampData {
    int rows = 0;
    int columns = 0;
};

struct MapData {
    int rows = 0;
    int columns = 0;
    CampData campA;  // the local player's side
    CampData campB;  // the opponent's side
};

}  // namespace Quor
