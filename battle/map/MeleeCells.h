#pragma once
// The melee board: the opponents of a melee battle as a grid of small cells in the upper part of the
// screen, one per opponent still alive, in the style the alive count calls for (markers with life pips
// from 50 players, small boards from 26, hidden for the last two). It keeps the cell layout, the
// knock-out marks, the pips and the selection marker, and turns a tap on a cell into the choice of
// target. Under the map's scene object it instantiates the panel model "MeleeCells" and its drawing
// follows this state each time it changes; without one the board still lays out and answers.
// Main thread only.
#include "battle/map/CampMap.h"
#include "battle/map/MapData.h"
#include "engine/battleworld/FVector2.h"
#include "host/Math.h"
#include "host/Object.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Host {
class GameObject;
class Prefab;
class SpriteRenderer;
class SpriteSet;
class Transform;
class Camera;
struct Sprite;
}  // namespace Host

namespace Quor {

enum class CellStyle : int { None = 0, Hide1 = 1, Hide2 = 2, Mini = 3, HDMini = 4, Normal = 5 };
const char* CellStyleName(CellStyle style);

class MeleeCells {
public:
    // The size of a style's cells in world units (width, height).
    static Host::Vector2 CellSizeOf(CellStyle style);
    // Margins taken off the area before the layout.
    static constexpr float AreaMarginX = 0.5f, AreaMarginY = 0.25f;

    struct ItemCell {
        std::string name;
        Host::Vector3 localPos;         // in the block
        bool ko1 = false, ko2 = false;  // knock-out by the own camp, by another
        std::array<bool, 3> hps{};      // the life pips "Hp1".."Hp3"
        bool isDeath = false;
        Host::Sprite* sprite = nullptr;  // the small board's picture (Mini, HDMini)
    };

    class StyleBlock {
    public:
        static constexpr float Duration = 0.3f;     // the marker's move
        static constexpr float LockOnTime = 0.45f;  // the lock-on blink after it

        StyleBlock(CellStyle style, Host::Vector2 size) : cellSize(size), style_(style) {}
        CellStyle Style() const { return style_; }
        // Lays out n cells over an area of (width, height): cell 0 is the template, n - 1 copies follow.
        void BuildCells(int n, Host::Vector2 area);
        void Update(float delta);
        // Moves the marker to a cell's position (or hides it when there is none).
        void MoveMarker(const std::optional<Host::Vector3>& target);
        void RestartLockOn();

        Host::Vector2 cellSize;
        std::vector<ItemCell> cells;
        bool visible = false;
        Host::Vector3 position;  // the block in the panel
        bool selectedVisible = false;
        Host::Vector3 selectedPos;
        int look = 1;  // 1: selectedState1 shown, else selectedState2
        Host::Vector3 startPos, targetPos;
        int selectState = 0;  // 0 idle, 1 moving, 2 locked on, 3 settled
        float totalElapse = 0.0f;
        int columns = 0;

    private:
        CellStyle style_;
    };

    // The board under `parent`, its area measured through `camera` (a default area without one).
    MeleeCells(Host::Transform* parent, Host::Camera* camera);
    ~MeleeCells();
    MeleeCells(const MeleeCells&) = delete;
    MeleeCells& operator=(const MeleeCells&) = delete;

    // Builds count - 1 cells in the style's block and registers `count` alive players for the style.
    void InitCellCount(CellStyle style, int count);
    // The alive-player count registered for a style, or 0.
    int CellCount(CellStyle style) const;
    // The style of an alive count: that of the smallest registered count at or above it, or none.
    std::optional<CellStyle> StyleFor(int aliveCount) const;
    // The small boards' picture: the map's, whose centre sits at `pictureCentre` in the map.
    void SetMiniMap(Host::Sprite* sprite, Host::Vector3 pictureCentre = {});
    // One camp map per cell of the Mini and HDMini blocks over board B's record, laid over the cell's
    // picture (the "Sprite" child's place and scale).
    void CreateMiniCampMap(const CampData& data);
    // The mini camp map of an opponent camp in the current style, or null.
    CampMap* GetMiniCampMap(int camp) const;
    // The marker; a pointer press of this frame (`Press`) is tested against the cells.
    void Update(float delta);
    // A pointer press at a world point, tested at the next Update.
    void Press(const Host::Vector3& worldPoint) { pendingPress = worldPoint; }
    // The camp of the cell at a world point (not knocked out), or -1.
    int HitCamp(const Host::Vector3& worldPoint) const;

    // Switches to the style of `count` with the opponents `camps` in cell order; false when the count
    // has no style or its style is the current one (nothing changes then).
    bool SwitchStyle(int count, const std::vector<int>& camps);
    void SetCellHp(int camp, int hp);
    void SetKoState(int camp, int koType);
    void SetSelectedFlag(int camp);
    // The world position of the camp's cell in the current block; zero when none.
    Host::Vector3 GetPosition(int camp) const;
    const std::vector<int>& CampData_() const { return campData; }

    int CellHp(int camp) const { return cellHp.contains(camp) ? cellHp.at(camp) : -1; }
    int KoState(int camp) const { return koStates.contains(camp) ? koStates.at(camp) : 0; }
    int StyleAliveCount() const { return styleAliveCount; }
    void SetStyleAliveCount(int count) { styleAliveCount = count; }
    int SelectedCamp() const { return currSelectedCamp; }
    CellStyle CurrStyle() const { return currStyle; }
    const StyleBlock* Block(CellStyle style) const;
    const StyleBlock* CurrentBlock() const { return Block(currStyle); }
    bool PanelVisible() const { return panelVisible; }
    Host::Vector2 AreaSize() const { return areaSize; }
    // The panel point of distant casts, in thousandths.
    Engine::FVector2 EnergyPoint;
    // Sets the usable area (before the margins) and lays every built block out again.
    void SetArea(Host::Vector2 size);
    // The instantiated panel model, or null (no map object, no model, or freed with the map).
    Host::GameObject* MeleeGO() const;

private:
    // The scene objects of one style's child of the panel model.
    struct CellView {
        Host::GameObject* go = nullptr;
        Host::GameObject* ko1 = nullptr;
        Host::GameObject* ko2 = nullptr;
        std::vector<Host::GameObject*> hps;
        Host::Transform* sprite = nullptr;  // "Sprite"
        Host::SpriteRenderer* spriteRenderer = nullptr;
    };
    struct BlockView {
        Host::GameObject* styleView = nullptr;
        Host::GameObject* selected = nullptr;
        Host::GameObject* selectedState1 = nullptr;
        Host::GameObject* selectedState2 = nullptr;
        std::unique_ptr<Host::Prefab> tempCell;  // the model's "Cell", copied for cells 1..n-1
        std::vector<CellView> cells;
    };

    void LoadModel();
    void BuildCellViews(CellStyle style);
    CellView MakeCellView(Host::GameObject* cell);
    // Sprite renderers for every object of a tree whose prefab names a "SpriteRenderer".
    void AttachSprites(Host::GameObject* root);
    // The panel's scene objects follow the board's state.
    void SyncView();
    StyleBlock* MutableBlock(CellStyle style);
    const ItemCell* CellOf(int camp) const;
    ItemCell* CellOf(int camp);
    Host::Vector3 PanelOrigin() const;

    Host::Transform* parent;  // the map's scene object, or null
    Host::Camera* camera;
    Host::Sprite* miniMap = nullptr;
    Host::Vector3 miniMapCentre{};
    float areaY = 0.0f;  // the area sprite's local height in the panel
    Host::Ref<Host::GameObject> meleeGO;
    Host::Transform* areaTrans = nullptr;
    std::map<CellStyle, BlockView> views;
    std::string bundleName;
    std::vector<std::shared_ptr<const Host::SpriteSet>> spriteSets;
    std::map<CellStyle, StyleBlock> styleMap;
    std::map<int, CellStyle> countMap;
    std::map<CellStyle, std::vector<std::unique_ptr<CampMap>>> campMapMap;
    std::vector<int> campData;
    std::map<int, int> campMap;  // camp -> cell index
    std::map<int, int> cellHp;
    std::map<int, int> koStates;
    Host::Vector2 areaSize{};
    CellStyle currStyle = CellStyle::None;
    int currSelectedCamp = -1;
    int styleAliveCount = -1;
    bool panelVisible = true;
    std::optional<Host::Vector3> pendingPress;
};

}  // namespace Quor
