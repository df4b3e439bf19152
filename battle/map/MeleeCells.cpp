/*
 * Lays out and drives a panel of opponent cells, with one block of cells per style and one style
 * current. The constructor loads the model and creates the blocks, InitCellCount fills them and
 * ties a style to a number of players alive, and SwitchStyle picks the style and gives each listed
 * camp the cell at its index. State lives in the blocks and cells, and SyncView copies it to the
 * scene objects, so the layout also works without a model. Update moves the target marker and
 * turns a stored press into a target choice.
 */
#include "battle/map/MeleeCells.h"

#include "app/AssetBundleInfo.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "battle/ports/BattleScenePorts.h"
#include "engine/EngineLogger.h"
#include "engine/world/World.h"
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Screen.h"
#include "host/Sprite.h"
#include "host/Transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Quor {

namespace {

constexpr CellStyle kStyles[] = {CellStyle::None, CellStyle::Hide1,  CellStyle::Hide2,
                                 CellStyle::Mini, CellStyle::HDMini, CellStyle::Normal};
// Without a camera the area is that of the design screen's upper part.
constexpr Host::Vector2 kDefaultArea{10.8f, 6.0f};
// The style blocks sit 0.25 above the area sprite.
constexpr float kBlockRaise = 0.25f;
constexpr const char* kModelName = "MeleeCells";

float Round2(float v) { return std::round(v * 100.0f) / 100.0f; }

void Show(Host::GameObject* object, bool show) {
    if (object && object->activeSelf() != show) object->SetActive(show);
}

Host::GameObject* Child(Host::GameObject* object, const char* path) {
    Host::Transform* t = object ? object->transform()->Find(path) : nullptr;
    return t ? t->gameObject() : nullptr;
}

}  // namespace

// The names double as child names in the model: the constructor finds a style's view by this name
// and LoadModel its template as name/Cell. A change here needs the same change in the model.
const char* CellStyleName(CellStyle style) {
    switch (style) {
        case CellStyle::Hide1: return "Hide1";
        case CellStyle::Hide2: return "Hide2";
        case CellStyle::Mini: return "Mini";
        case CellStyle::HDMini: return "HDMini";
        case CellStyle::Normal: return "Normal";
        default: return "None";
    }
}

Host::Vector2 MeleeCells::CellSizeOf(CellStyle style) {
    switch (style) {
        case CellStyle::Hide1: return {1.45f, 0.8f};
        case CellStyle::Hide2: return {3.05f, 1.24f};
        case CellStyle::Mini: return {1.9f, 1.3f};
        case CellStyle::HDMini: return {4.7f, 3.2f};
        default: return {1.0f, 1.0f};
    }
}

// ---- StyleBlock

void MeleeCells::StyleBlock::BuildCells(int n, Host::Vector2 area) {
    // The list is built anew, so pips are full again and other cell state returns to its defaults.
    cells.clear();
    if (n <= 0) return;
    const float w = cellSize.x, h = cellSize.y;
    // Whole cells across the width; a block narrower than one cell still gets one column.
    int c = 0;
    // The small tolerance keeps the last column when repeated float addition lands just above an
    // area that is an exact multiple of the cell width.
    for (float sum = w; sum <= area.x + 1e-4f; sum += w) ++c;
    c = std::max(1, c);
    const int r = (n + c - 1) / c;
    // What the cells leave over is split into equal gaps, the outer edges included. Seven Mini
    // cells (1.9 by 1.3) in an area of 10 by 6 take 5 columns and 2 rows, with gaps of 0.083
    // across and 1.133 down.
    const float sx = (area.x - static_cast<float>(c) * w) / static_cast<float>(c + 1);
    const float sy = (area.y - static_cast<float>(r) * h) / static_cast<float>(r + 1);
    columns = c;
    cells.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ItemCell& cell = cells[static_cast<std::size_t>(i)];
        cell.name = "Cell" + std::to_string(i);
        // x is centred on the block's origin while y counts up from the area's lower edge, so the
        // first row is the top one. In the same example cell 0 sits at (-3.97, 4.22) and cell 5
        // below it at y 1.78.
        cell.localPos = {(w + sx) * static_cast<float>(i % c) - ((area.x - w) * 0.5f - sx),
                         (area.y - h * 0.5f - sy) - (h + sy) * static_cast<float>(i / c), 0.0f};
        cell.hps = {true, true, true};
    }
}

// Runs the marker through its states: 1 glides from startPos to targetPos over Duration, 2 holds
// look 2 for LockOnTime, 3 rests with look 1. The clock restarts at zero on entering state 2, so
// time beyond the glide is not carried over.
void MeleeCells::StyleBlock::Update(float delta) {
    if (selectState == 1) {
        totalElapse += delta;
        const float t = std::min(1.0f, totalElapse / Duration);
        selectedPos = {startPos.x + (targetPos.x - startPos.x) * t, startPos.y + (targetPos.y - startPos.y) * t,
                       startPos.z + (targetPos.z - startPos.z) * t};
        if (totalElapse >= Duration) {
            selectState = 2;
            totalElapse = 0.0f;
            look = 2;
        }
    } else if (selectState == 2) {
        totalElapse += delta;
        if (totalElapse >= LockOnTime) {
            selectState = 3;
            look = 1;
        }
    }
}

// No target hides the marker. A visible marker starts a glide from where it is now, even in mid
// glide, while a hidden one is placed at once and keeps its selectState.
void MeleeCells::StyleBlock::MoveMarker(const std::optional<Host::Vector3>& target) {
    look = 1;
    if (!target) {
        selectedVisible = false;
        return;
    }
    if (selectedVisible) {
        selectState = 1;
        totalElapse = 0.0f;
    } else {
        selectedPos = *target;  // a hidden marker jumps
    }
    startPos = selectedPos;
    targetPos = *target;
    selectedVisible = true;
}

// Replays the lock-on look without a glide, for a camp that is chosen again.
void MeleeCells::StyleBlock::RestartLockOn() {
    selectState = 2;
    totalElapse = 0.0f;
    look = 2;
}

// ---- MeleeCells

MeleeCells::MeleeCells(Host::Transform* parent_, Host::Camera* camera_) : parent(parent_), camera(camera_) {
    // The model comes first, since the area sprite, the energy point and the style views are all
    // looked up in it. Without one those lookups give null and the positions fall back to zero.
    LoadModel();
    Host::GameObject* root = meleeGO.Get();
    areaTrans = root ? root->transform()->Find("AreaSprite") : nullptr;
    areaY = areaTrans ? areaTrans->localPosition().y : 0.0f;
    Host::Vector2 area = kDefaultArea;
    if (camera) {
        const int width = Host::Screen::width(), height = Host::Screen::height();
        const Host::Vector3 p = camera->renderCamera().ScreenToWorldPoint(
            {static_cast<float>(width), static_cast<float>(height), 0.0f}, width, height);
        // The world point of the screen's top right corner gives the area: twice its x, which
        // takes the view as centred on x = 0, and the height above the area sprite. A corner at
        // (5.4, 9.6) with areaY 1 gives 10.8 by 8.6.
        area = {2.0f * p.x, p.y - areaY};
    }
    // The panel point of distant casts: rounded to hundredths of a unit, kept in thousandths.
    const Host::Transform* energy = root ? root->transform()->Find("EnergyPoint") : nullptr;
    const Host::Vector3 e = energy ? energy->localPosition() : Host::Vector3{};
    EnergyPoint = Engine::FVector2(Host::Vector3{Round2(e.x), Round2(e.y), 0.0f});
    // The area picture is one unit square: its scale is its size.
    if (areaTrans) areaTrans->SetLocalScale({area.x, area.y, 1.0f});
    const Host::Vector3 areaPos = areaTrans ? areaTrans->localPosition() : Host::Vector3{};
    for (CellStyle style : kStyles) {
        Host::GameObject* view = Child(root, CellStyleName(style));
        if (root && !view) continue;  // a model without this style's child has no block for it
        StyleBlock block(style, CellSizeOf(style));
        block.position = {areaPos.x, areaY + kBlockRaise, 0.0f};
        // The block is stored before its view is filled, because SyncView looks up a block for
        // each view with at(), which throws when there is none.
        styleMap.emplace(style, std::move(block));
        if (!view) continue;
        view->transform()->SetLocalPosition(styleMap.at(style).position);
        BlockView& v = views[style];
        v.styleView = view;
        v.selected = Child(view, "Selected");
        if (v.selected && v.selected->transform()->childCount() >= 2) {
            v.selectedState1 = v.selected->transform()->GetChild(0)->gameObject();
            v.selectedState2 = v.selected->transform()->GetChild(1)->gameObject();
        }
        Show(v.selected, false);
        Show(view, false);
    }
    SetArea(area);
}

MeleeCells::~MeleeCells() {
    // The panel goes with the map's object; only the bundle's reference is ours to give back.
    if (!bundleName.empty())
        if (Engine::ResourceManager* rm = Engine::ResourceManager::Instance) rm->ClearModel(bundleName);
}

// Null also while the object is being destroyed, which makes SyncView and BuildCellViews leave the
// scene alone during teardown.
Host::GameObject* MeleeCells::MeleeGO() const {
    Host::GameObject* go = meleeGO.Get();
    return go && !go->IsDestroying() ? go : nullptr;
}

void MeleeCells::LoadModel() {
    Engine::ResourceManager* rm = Engine::ResourceManager::Instance;
    if (!parent || !rm) return;
    const auto prefab =
        std::dynamic_pointer_cast<Host::Prefab>(rm->SyncLoadModel(Engine::MODEL_LOAD_TYPE_TERRAIN, kModelName));
    // Set before the prefab is checked, so the destructor also gives back a load that yielded no
    // usable prefab.
    bundleName = Engine::ResourceManager::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_TERRAIN, kModelName);
    if (!prefab) {
        Engine::EngineLogger::LogError("MeleeCells: no panel model MeleeCells");
        return;
    }
    Host::GameObject* root = prefab->Instantiate(parent);
    // World positions of cells are worked out as the parent's position plus local offsets, so the
    // root must sit on its parent without offset, turn or scale.
    root->transform()->SetLocalPosition({});
    root->transform()->SetLocalRotation(Host::Quaternion::identity());
    root->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    meleeGO = root;
    for (CellStyle style : kStyles)
        if (const Host::PrefabNode* cell = prefab->Find(std::string(CellStyleName(style)) + "/Cell"))
            views[style].tempCell = std::make_unique<Host::Prefab>("Cell", *cell);
    AttachSprites(root);
}

// Walks the object and its children and adds a renderer wherever the prefab lists a
// SpriteRenderer. It reads bundleName, so LoadModel sets that first. A name such as ui/cell is
// split at the first slash into sprite set and sprite; without a slash or a cached bundle the
// renderer gets no picture.
void MeleeCells::AttachSprites(Host::GameObject* object) {
    if (!object) return;
    if (auto* list = object->GetComponent<Host::PrefabComponents>())
        if (const Host::PrefabComponent* component = list->Find("SpriteRenderer")) {
            const auto properties = nlohmann::json::parse(component->properties, nullptr, false);
            const bool named =
                properties.is_object() && properties.contains("sprite") && properties["sprite"].is_string();
            const bool ordered =
                properties.is_object() && properties.contains("order") && properties["order"].is_number_integer();
            const std::string path = named ? properties["sprite"].get<std::string>() : "";
            // The clamp keeps the draw order within 50 steps above the AlphaTest queue, whatever
            // the model asks for.
            const int order = ordered ? std::clamp(properties["order"].get<int>(), 0, 50) : 0;
            auto* renderer = object->AddComponent<Host::SpriteRenderer>();
            // Under the battle's sprites, over the map: the opponents' small boards carry their heroes.
            renderer->sharedMaterial->renderQueue = Host::RenderQueue::AlphaTest + order;
            const std::size_t slash = path.find('/');
            auto info = Engine::AssetBundleCache::GetBundleCache(bundleName);
            if (slash != std::string::npos && info && info->assetBundle) {
                auto set = info->assetBundle->LoadAsset<Host::SpriteSet>(path.substr(0, slash));
                const Host::Sprite* sprite = set ? set->Find(path.substr(slash + 1)) : nullptr;
                if (sprite && sprite->texture) {
                    renderer->sprite = sprite->texture;
                    renderer->pixelsPerUnit = sprite->pixelsPerUnit;
                    if (std::find(spriteSets.begin(), spriteSets.end(), set) == spriteSets.end())
                        spriteSets.push_back(set);
                } else {
                    Engine::EngineLogger::LogErrorFormat("melee sprite {0} of {1} not found", path, object->name());
                }
            }
        }
    for (Host::Transform* child : object->transform()->children()) AttachSprites(child->gameObject());
}

// Collects the parts of one cell. A missing pip is left out of the list, so an index counts the
// pips present, not the digit in the name.
MeleeCells::CellView MeleeCells::MakeCellView(Host::GameObject* cell) {
    CellView v;
    v.go = cell;
    v.ko1 = Child(cell, "KO1");
    v.ko2 = Child(cell, "KO2");
    for (const char* hp : {"Hp1", "Hp2", "Hp3"})
        if (Host::GameObject* pip = Child(cell, hp)) v.hps.push_back(pip);
    if (Host::GameObject* sprite = Child(cell, "Sprite")) {
        v.sprite = sprite->transform();
        v.spriteRenderer = sprite->GetComponent<Host::SpriteRenderer>();
    }
    return v;
}

void MeleeCells::BuildCellViews(CellStyle style) {
    const auto it = views.find(style);
    const StyleBlock* block = Block(style);
    if (it == views.end() || !block || !MeleeGO()) return;
    BlockView& v = it->second;
    Host::GameObject* temp = Child(v.styleView, "Cell");
    if (!temp || !v.tempCell) return;
    Show(temp, !block->cells.empty());
    for (std::size_t i = 1; i < v.cells.size(); ++i) Host::GameObject::Destroy(v.cells[i].go);
    v.cells.clear();
    for (std::size_t i = 0; i < block->cells.size(); ++i) {
        // The first cell is the model's own object and the others are copies of the template.
        // Copies get their renderers from AttachSprites, which must therefore run before
        // MakeCellView looks for one.
        Host::GameObject* cell = i == 0 ? temp : v.tempCell->Instantiate(v.styleView->transform());
        if (i > 0) AttachSprites(cell);
        cell->SetName(block->cells[i].name);
        v.cells.push_back(MakeCellView(cell));
    }
    // New copies show the small boards' picture too.
    if (miniMap) SetMiniMap(miniMap, miniMapCentre);
}

// Copies block and cell state to the scene, so it has to follow a change of that state. Without a
// live model it does nothing.
void MeleeCells::SyncView() {
    Host::GameObject* root = MeleeGO();
    if (!root) return;
    Show(root, panelVisible);
    for (auto& [style, v] : views) {
        const StyleBlock& block = styleMap.at(style);
        Show(v.styleView, block.visible);
        // Hidden blocks are laid out too: the small boards' camp maps are read from their places.
        const bool current = style == currStyle;
        // With 7 cells and 5 listed opponents, cells 5 and 6 of the current style are switched
        // off; cells of other styles stay on, and their block's own visibility decides whether
        // they show.
        for (std::size_t i = 0; i < v.cells.size() && i < block.cells.size(); ++i) {
            const ItemCell& cell = block.cells[i];
            CellView& view = v.cells[i];
            // Cells past the listed opponents stand for no one.
            Show(view.go, !current || i < campData.size());
            view.go->transform()->SetLocalPosition(cell.localPos);
            Show(view.ko1, cell.ko1);
            Show(view.ko2, cell.ko2);
            for (std::size_t k = 0; k < view.hps.size() && k < cell.hps.size(); ++k) Show(view.hps[k], cell.hps[k]);
        }
        Show(v.selected, block.selectedVisible);
        if (v.selected) v.selected->transform()->SetLocalPosition(block.selectedPos);
        Show(v.selectedState1, block.look == 1);
        Show(v.selectedState2, block.look != 1);
    }
}

void MeleeCells::SetArea(Host::Vector2 size) {
    areaSize = {size.x - AreaMarginX, size.y - AreaMarginY};
    for (auto& [style, block] : styleMap)
        if (!block.cells.empty()) {
            const int n = static_cast<int>(block.cells.size());
            block.BuildCells(n, areaSize);
        }
    SyncView();
}

MeleeCells::StyleBlock* MeleeCells::MutableBlock(CellStyle style) {
    const auto it = styleMap.find(style);
    return it == styleMap.end() ? nullptr : &it->second;
}

const MeleeCells::StyleBlock* MeleeCells::Block(CellStyle style) const {
    const auto it = styleMap.find(style);
    return it == styleMap.end() ? nullptr : &it->second;
}

// A style gets one cell fewer than count, so 8 alive means 7 opponents' cells. Without a model the
// cells are still built, which keeps positions and hit tests working. The count is recorded even
// when no cells could be built.
void MeleeCells::InitCellCount(CellStyle style, int count) {
    StyleBlock* block = MutableBlock(style);
    const auto view = views.find(style);
    // Without a template cell in the model the style gets no cells.
    if (block && (!MeleeGO() || (view != views.end() && view->second.tempCell))) {
        block->BuildCells(count - 1, areaSize);
        BuildCellViews(style);
    }
    countMap[count] = style;
    SyncView();
}

int MeleeCells::CellCount(CellStyle style) const {
    for (const auto& [count, s] : countMap)
        if (s == style) return count;
    return 0;
}

// Takes the smallest registered count that is not below aliveCount. With 4 and 8 registered, 5
// alive uses the style of 8, and 9 alive finds none.
std::optional<CellStyle> MeleeCells::StyleFor(int aliveCount) const {
    const auto it = countMap.lower_bound(aliveCount);
    if (it == countMap.end()) return std::nullopt;
    return it->second;
}

// Sprite and centre are kept so that BuildCellViews can apply them to later copies. A null sprite
// clears the picture and leaves pixelsPerUnit alone.
void MeleeCells::SetMiniMap(Host::Sprite* sprite, Host::Vector3 pictureCentre) {
    miniMap = sprite;
    miniMapCentre = pictureCentre;
    for (CellStyle style : {CellStyle::Mini, CellStyle::HDMini}) {
        if (StyleBlock* block = MutableBlock(style))
            for (ItemCell& cell : block->cells) cell.sprite = sprite;
        const auto view = views.find(style);
        if (view == views.end()) continue;
        for (CellView& cell : view->second.cells)
            if (cell.spriteRenderer) {
                cell.spriteRenderer->sprite = sprite ? sprite->texture : nullptr;
                if (sprite) cell.spriteRenderer->pixelsPerUnit = sprite->pixelsPerUnit;
            }
    }
}

Host::Vector3 MeleeCells::PanelOrigin() const { return parent ? parent->position() : Host::Vector3{}; }

// Builds a CampMap per small-board cell, for both styles at once, so a later switch finds them
// ready. It reads the cells, the centre from SetMiniMap and the synced sprite positions, so all
// three must be in place first. A repeated call frees the old maps, and pointers from
// GetMiniCampMap die with them.
void MeleeCells::CreateMiniCampMap(const CampData& data) {
    for (CellStyle style : {CellStyle::Mini, CellStyle::HDMini}) {
        const StyleBlock* block = Block(style);
        auto& maps = campMapMap[style];
        maps.clear();
        if (!block) continue;
        const Host::Vector3 origin = PanelOrigin();
        const auto view = views.find(style);
        for (std::size_t i = 0; i < block->cells.size(); ++i) {
            const ItemCell& cell = block->cells[i];
            Host::Vector3 at{origin.x + block->position.x + cell.localPos.x,
                             origin.y + block->position.y + cell.localPos.y, 0.0f};
            float scale = 1.0f;
            if (view != views.end() && i < view->second.cells.size() && view->second.cells[i].sprite) {
                // The board lies over the map picture: a map point p shows at sprite + scale * (p - centre).
                const Host::Transform* sprite = view->second.cells[i].sprite;
                scale = sprite->localScale().x;
                const Host::Vector3 p = sprite->position();
                // With the sprite at (2, 3), scale 0.2 and map centre (1, 5), the board's origin
                // is (1.8, 2), and the map centre lands on the sprite again: 1.8 + 0.2 * 1 = 2 and
                // 2 + 0.2 * 5 = 3.
                at = {p.x - scale * miniMapCentre.x, p.y - scale * miniMapCentre.y, 0.0f};
            }
            maps.push_back(std::make_unique<CampMap>(data, at, scale));
        }
    }
}

// Null for a camp that is not listed, and under styles other than Mini and HDMini, for which no
// maps are built.
CampMap* MeleeCells::GetMiniCampMap(int camp) const {
    const auto maps = campMapMap.find(currStyle);
    const auto index = campMap.find(camp);
    if (maps == campMapMap.end() || index == campMap.end()) return nullptr;
    if (index->second < 0 || index->second >= static_cast<int>(maps->second.size())) return nullptr;
    return maps->second[static_cast<std::size_t>(index->second)].get();
}

// A camp's cell index is its place in the list given to SwitchStyle. The bounds are checked
// because that list can be longer than the block.
const MeleeCells::ItemCell* MeleeCells::CellOf(int camp) const {
    const StyleBlock* block = CurrentBlock();
    const auto it = campMap.find(camp);
    if (!block || it == campMap.end()) return nullptr;
    if (it->second < 0 || it->second >= static_cast<int>(block->cells.size())) return nullptr;
    return &block->cells[static_cast<std::size_t>(it->second)];
}

MeleeCells::ItemCell* MeleeCells::CellOf(int camp) {
    return const_cast<ItemCell*>(static_cast<const MeleeCells*>(this)->CellOf(camp));
}

// A camp without a cell gives the zero vector, which a caller cannot tell from a real position
// there.
Host::Vector3 MeleeCells::GetPosition(int camp) const {
    const ItemCell* cell = CellOf(camp);
    const StyleBlock* block = CurrentBlock();
    if (!cell || !block) return {};
    const Host::Vector3 origin = PanelOrigin();
    return {origin.x + block->position.x + cell->localPos.x, origin.y + block->position.y + cell->localPos.y,
            origin.z + block->position.z};
}

// Returns false and changes nothing when no style fits or the count maps to the current one, so
// the camps then keep their cells and the passed list is not taken over.
bool MeleeCells::SwitchStyle(int count, const std::vector<int>& camps) {
    const std::optional<CellStyle> style = StyleFor(count);
    if (!style || *style == currStyle) return false;
    if (StyleBlock* old = MutableBlock(currStyle)) old->visible = false;
    currStyle = *style;
    StyleBlock* block = MutableBlock(currStyle);
    if (block) block->visible = true;
    // Forgetting the target makes the next SetSelectedFlag place the marker in the new block
    // instead of only replaying the lock-on.
    currSelectedCamp = -1;
    campData = camps;
    campMap.clear();
    for (std::size_t i = 0; i < camps.size(); ++i) campMap[camps[i]] = static_cast<int>(i);
    // Cells beyond the listed opponents stand for no one and take no taps.
    if (block)
        for (std::size_t i = camps.size(); i < block->cells.size(); ++i) block->cells[i].isDeath = true;
    panelVisible = currStyle != CellStyle::Normal;
    Engine::EngineLogger::LogFormat("Melee board {0}: {1} alive, {2} opponents", CellStyleName(currStyle), count,
                                    static_cast<int>(camps.size()));
    SyncView();
    return true;
}

void MeleeCells::SetCellHp(int camp, int hp) {
    cellHp[camp] = hp;
    // Pip k is lit while k < hp, so hp 2 gives on, on, off.
    if (ItemCell* cell = CellOf(camp))
        for (std::size_t k = 0; k < cell->hps.size(); ++k) cell->hps[k] = static_cast<int>(k) < hp;
    SyncView();
}

// Marking the cell dead makes HitCamp skip it. Any type other than 1 shows the second mark, so
// exactly one of the two is on.
void MeleeCells::SetKoState(int camp, int koType) {
    koStates[camp] = koType;
    if (ItemCell* cell = CellOf(camp)) {
        cell->isDeath = true;
        cell->ko1 = koType == 1;
        cell->ko2 = koType != 1;
    }
    SyncView();
}

// Choosing the same camp again only replays the lock-on; a new one moves the marker, in the
// block's local coordinates. A camp without a cell hides the marker but still becomes the current
// choice.
void MeleeCells::SetSelectedFlag(int camp) {
    StyleBlock* block = MutableBlock(currStyle);
    if (!block || currStyle == CellStyle::None) return;
    if (camp == currSelectedCamp) {
        block->RestartLockOn();
    } else {
        currSelectedCamp = camp;
        const ItemCell* cell = CellOf(camp);
        block->MoveMarker(cell ? std::optional<Host::Vector3>(cell->localPos) : std::nullopt);
        Engine::EngineLogger::LogFormat("Melee target camp {0}, cell {1}", camp, cell ? campMap.at(camp) : -1);
    }
    SyncView();
}

// Tests a world point against the rectangle of each living cell, edges included: a Mini cell
// reaches 0.95 to either side and 0.65 up and down. The result is -1 when no camp is hit or the
// panel is hidden.
int MeleeCells::HitCamp(const Host::Vector3& p) const {
    const StyleBlock* block = CurrentBlock();
    if (!block || !block->visible || !panelVisible) return -1;
    const Host::Vector3 origin = PanelOrigin();
    for (std::size_t i = 0; i < block->cells.size(); ++i) {
        const ItemCell& cell = block->cells[i];
        if (cell.isDeath) continue;
        const float cx = origin.x + block->position.x + cell.localPos.x;
        const float cy = origin.y + block->position.y + cell.localPos.y;
        if (std::abs(p.x - cx) <= block->cellSize.x * 0.5f && std::abs(p.y - cy) <= block->cellSize.y * 0.5f)
            return i < campData.size() ? campData[i] : -1;
    }
    return -1;
}

void MeleeCells::Update(float delta) {
    if (StyleBlock* block = MutableBlock(currStyle)) {
        // The state is read before the step, so the frame that ends the lock-on still syncs and
        // the marker's last look reaches the scene.
        const int state = block->selectState;
        block->Update(delta);
        if (state != 0 && state != 3) SyncView();
    }
    if (!pendingPress) return;
    const Host::Vector3 p = *pendingPress;
    // Cleared before it is handled, so a press counts once, hit or miss.
    pendingPress.reset();
    const int camp = HitCamp(p);
    if (camp < 0 || camp == currSelectedCamp) return;
    // In a running world the choice is only sent, and without a link nothing happens; without a
    // world it is applied at once.
    if (Engine::World::Instance) {
        // The marker moves when the server's answer (command 68) comes back.
        if (IBattleLink* link = RunningPorts().link) link->SelectAttackPattern(2, camp);
    } else {
        SetSelectedFlag(camp);
    }
}

}  // namespace Quor
