#pragma once
// The melee board: one block of cells per board style, each cell showing an opponent camp.
#include "battle/CampMap.h"
#include "battle/MapData.h"

#include <map>
#include <memory>

namespace Host {
class Transform;
class Camera;
class Sprite;
}  // namespace Host

namespace Quor {

enum class CellStyle : int { Normal = 0, Mini = 1, HDMini = 2, Hide1 = 3 };

class MeleeCells {
public:
    // The board under `parent`, measured through `camera`.
    MeleeCells(Host::Transform* parent, Host::Camera* camera);
    MeleeCells(const MeleeCells&) = delete;
    MeleeCells& operator=(const MeleeCells&) = delete;

    // Registers `style` for `count` alive players.
    void InitCellCount(CellStyle style, int count);
    // The alive-player count registered for a style, or 0.
    int CellCount(CellStyle style) const;
    void SetMiniMap(Host::Sprite* sprite) { miniMap = sprite; }
    // One camp map per cell of the mini blocks; the board has no cells until it has a scene object.
    void CreateMiniCampMap(const CampData& data);
    // The mini camp map of an opponent camp in the current style, or null.
    CampMap* GetMiniCampMap(int camp) const;
    void Update(float delta);

private:
    [[maybe_unused]] Host::Transform* parent;  // owned by the map's scene object; read by the cell views
    [[maybe_unused]] Host::Camera* camera;     // owned by the scene
    Host::Sprite* miniMap = nullptr;
    std::map<CellStyle, int> cellCounts;
    std::map<int, std::unique_ptr<CampMap>> miniCampMaps;  // by opponent camp
};

}  // namespace Quor
