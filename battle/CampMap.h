#pragma once
// The map of one camp, built from its terrain camp data: its hero cells, each a battle position with the
// board's display offset and scale.
#include "battle/MapData.h"
#include "engine/battleworld/FVector2.h"
#include "host/Math.h"

#include <map>

namespace Quor {

// One hero cell.
struct Cell {
    int Index = 0;
    Engine::FVector2 Pos;
};

class CampMap {
public:
    explicit CampMap(const CampData& campData, const Host::Vector3& offset = {}, float scale = 1.0f);
    CampMap(const CampMap&) = delete;
    CampMap& operator=(const CampMap&) = delete;

    // The terrain camp data the camp map was built from.
    const CampData& Data() const { return data; }
    // The cell of that index, or null.
    const Cell* GetCell(int index) const;
    int CellCount() const { return static_cast<int>(cells.size()); }
    void Dispose();
    bool IsDispose() const { return isDispose; }

private:
    CampData data;
    Host::Vector3 offsetPos;
    float scale;
    std::map<int, Cell> cells;
    bool isDispose = false;
};

}  // namespace Quor
