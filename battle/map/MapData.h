#pragma once
// The terrain a battle map is built from, as read from "Configs/Terrain/<name>.json". Coordinates are
// integers in thousandths of a world unit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quor {

struct MVector2 {
    int x = 0;
    int y = 0;
};

// One board: its hero cells (index = position in the array), its lane in walking order, and the
// launch and centre points.
struct CampData {
    std::vector<MVector2> cells;
    std::vector<MVector2> points;
    int campAlter = 0;
    MVector2 superPoint;
    MVector2 centerPoint;
};

struct MapData {
    std::string mapName;
    int row = 0;
    int column = 0;
    MVector2 mapPos;
    CampData campA;  // the local player's board
    CampData campB;  // the opponent's board
};

// The largest coordinate a terrain file may hold: lane vectors and lengths then fit in an int.
inline constexpr int MaxTerrainCoordinate = 1 << 28;

// Parses a terrain file. Absent keys keep their defaults. Nothing (with the reason in `error`) when
// the text is not JSON, a key has the wrong type, a coordinate is out of range, a board has no lane
// point or a lane is longer than an int can measure.
std::optional<MapData> ParseMapData(std::string_view json, std::string* error = nullptr);

}  // namespace Quor
