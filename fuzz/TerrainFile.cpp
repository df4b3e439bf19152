// Terrain files as the battle reads them: parsed, then both boards built and walked along their lanes.
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The cap bounds the work of building and walking both boards for one input.
    if (size > 65536) return 0;
    const auto map = Quor::ParseMapData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!map) return 0;
    Quor::GameMap game(*map);
    for (Quor::MapCamp camp : {Quor::MapCamp::A, Quor::MapCamp::B}) {
        const Quor::CampMap* board = game.GetCampMap(camp);
        const int total = board->TotalDist();
        if (total < 0) std::abort();
        // Distances on and just past both ends: a total of 10 gives -1, 0, 1, 3, 5, 9, 10 and 11.
        for (int dist : {-1, 0, 1, total / 3, total / 2, total - 1, total, total + 1}) {
            Engine::FVector2 pos;
            const int segment = board->GetOffsetPoint(dist, pos);
            // Only the upper bound is checked, so a negative segment is accepted as an answer.
            if (segment >= static_cast<int>(board->Data().points.size())) std::abort();
        }
        // Runs from one index before the first cell to one past the last, so GetCell must cope
        // with both.
        for (int i = -1; i <= static_cast<int>(board->Data().cells.size()); ++i) (void)board->GetCell(i);
    }
    game.Dispose();
    return 0;
}
