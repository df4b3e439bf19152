#pragma once
// The melee board: one block of cells per board style, each cell showing an opponent camp.
#include "battle/map/CampMap.h"
#include "battle/map/MapData.h"

#include <map>
#include <memory>

namespace Host {
class Transform;
class Camera;
struct Sprite;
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

    // What the battle logic shows on the board: a camp's life, its knock-out state (1 by the own camp,
    // 2 by another), the layout for the alive count and the selected target camp.
    void SetCellHp(int camp, int life) { cellHp[camp] = life; }
    void SetKoState(int camp, int state) { koStates[camp] = state; }
    void SetCellsStyle(int aliveCount) { styleAliveCount = aliveCount; }
    void SetSelectedFlag(int camp) { selectedCamp = camp; }
    int CellHp(int camp) const { return cellHp.contains(camp) ? cellHp.at(camp) : -1; }
    int KoState(int camp) const { return koStates.contains(camp) ? koStates.at(camp) : 0; }
    int StyleAliveCount() const { return styleAliveCount; }
    int SelectedCamp() const { return selectedCamp; }

private:
    [[maybe_unused]] Host::Transform* parent;  // owned by the map's scene object; read by the cell views
    [[maybe_unused]] Host::Camera* camera;     // owned by the scene
    Host::Sprite* miniMap = nullptr;
    std::map<CellStyle, int> cellCounts;
    std::map<int, std::unique_ptr<CampMap>> miniCampMaps;  // by opponent camp
    std::map<int, int> cellHp;
    std::map<int, int> koStates;
    int styleAliveCount = -1;
    int selectedCamp = -1;
};

}  // namespace Quor
