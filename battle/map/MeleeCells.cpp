#include "battle/map/MeleeCells.h"

#include "battle/ports/BattleScenePorts.h"
#include "engine/world/World.h"
#include "host/Camera.h"
#include "host/Screen.h"
#include "host/Transform.h"

#include <algorithm>
#include <cmath>

namespace Quor {

namespace {

constexpr CellStyle kStyles[] = {CellStyle::None, CellStyle::Hide1,  CellStyle::Hide2,
                                 CellStyle::Mini, CellStyle::HDMini, CellStyle::Normal};
// Without a camera the area is that of the design screen's upper part.
constexpr Host::Vector2 kDefaultArea{10.8f, 6.0f};
// The area sprite sits at the panel's origin; the style blocks 0.25 above it.
constexpr float kAreaSpriteY = 0.0f;
constexpr float kBlockRaise = 0.25f;

float Round2(float v) { return std::round(v * 100.0f) / 100.0f; }

}  // namespace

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
    cells.clear();
    if (n <= 0) return;
    const float w = cellSize.x, h = cellSize.y;
    // Whole cells across the width; a block narrower than one cell still gets one column.
    int c = 0;
    for (float sum = w; sum <= area.x + 1e-4f; sum += w) ++c;
    c = std::max(1, c);
    const int r = (n + c - 1) / c;
    const float sx = (area.x - static_cast<float>(c) * w) / static_cast<float>(c + 1);
    const float sy = (area.y - static_cast<float>(r) * h) / static_cast<float>(r + 1);
    columns = c;
    cells.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ItemCell& cell = cells[static_cast<std::size_t>(i)];
        cell.name = "Cell" + std::to_string(i);
        cell.localPos = {(w + sx) * static_cast<float>(i % c) - ((area.x - w) * 0.5f - sx),
                         (area.y - h * 0.5f - sy) - (h + sy) * static_cast<float>(i / c), 0.0f};
        cell.hps = {true, true, true};
    }
}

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

void MeleeCells::StyleBlock::RestartLockOn() {
    selectState = 2;
    totalElapse = 0.0f;
    look = 2;
}

// ---- MeleeCells

MeleeCells::MeleeCells(Host::Transform* parent_, Host::Camera* camera_) : parent(parent_), camera(camera_) {
    Host::Vector2 area = kDefaultArea;
    if (camera) {
        const int width = Host::Screen::width(), height = Host::Screen::height();
        const Host::Vector3 p = camera->renderCamera().ScreenToWorldPoint(
            {static_cast<float>(width), static_cast<float>(height), 0.0f}, width, height);
        area = {2.0f * p.x, p.y - kAreaSpriteY};
    }
    // The panel point of distant casts: the panel's origin.
    EnergyPoint = Engine::FVector2(Host::Vector3{Round2(0.0f), Round2(0.0f), 0.0f});
    for (CellStyle style : kStyles) {
        StyleBlock block(style, CellSizeOf(style));
        block.position = {0.0f, kAreaSpriteY + kBlockRaise, 0.0f};
        styleMap.emplace(style, std::move(block));
    }
    SetArea(area);
}

void MeleeCells::SetArea(Host::Vector2 size) {
    areaSize = {size.x - AreaMarginX, size.y - AreaMarginY};
    for (auto& [style, block] : styleMap)
        if (!block.cells.empty()) {
            const int n = static_cast<int>(block.cells.size());
            block.BuildCells(n, areaSize);
        }
}

MeleeCells::StyleBlock* MeleeCells::MutableBlock(CellStyle style) {
    const auto it = styleMap.find(style);
    return it == styleMap.end() ? nullptr : &it->second;
}

const MeleeCells::StyleBlock* MeleeCells::Block(CellStyle style) const {
    const auto it = styleMap.find(style);
    return it == styleMap.end() ? nullptr : &it->second;
}

void MeleeCells::InitCellCount(CellStyle style, int count) {
    if (StyleBlock* block = MutableBlock(style)) block->BuildCells(count - 1, areaSize);
    countMap[count] = style;
}

int MeleeCells::CellCount(CellStyle style) const {
    for (const auto& [count, s] : countMap)
        if (s == style) return count;
    return 0;
}

std::optional<CellStyle> MeleeCells::StyleFor(int aliveCount) const {
    const auto it = countMap.lower_bound(aliveCount);
    if (it == countMap.end()) return std::nullopt;
    return it->second;
}

void MeleeCells::SetMiniMap(Host::Sprite* sprite) {
    miniMap = sprite;
    for (CellStyle style : {CellStyle::Mini, CellStyle::HDMini})
        if (StyleBlock* block = MutableBlock(style))
            for (ItemCell& cell : block->cells) cell.sprite = sprite;
}

Host::Vector3 MeleeCells::PanelOrigin() const { return parent ? parent->position() : Host::Vector3{}; }

void MeleeCells::CreateMiniCampMap(const CampData& data) {
    for (CellStyle style : {CellStyle::Mini, CellStyle::HDMini}) {
        const StyleBlock* block = Block(style);
        auto& maps = campMapMap[style];
        maps.clear();
        if (!block) continue;
        const Host::Vector3 origin = PanelOrigin();
        for (const ItemCell& cell : block->cells) {
            const Host::Vector3 at{origin.x + block->position.x + cell.localPos.x,
                                   origin.y + block->position.y + cell.localPos.y, 0.0f};
            maps.push_back(std::make_unique<CampMap>(data, at, 1.0f));
        }
    }
}

CampMap* MeleeCells::GetMiniCampMap(int camp) const {
    const auto maps = campMapMap.find(currStyle);
    const auto index = campMap.find(camp);
    if (maps == campMapMap.end() || index == campMap.end()) return nullptr;
    if (index->second < 0 || index->second >= static_cast<int>(maps->second.size())) return nullptr;
    return maps->second[static_cast<std::size_t>(index->second)].get();
}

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

Host::Vector3 MeleeCells::GetPosition(int camp) const {
    const ItemCell* cell = CellOf(camp);
    const StyleBlock* block = CurrentBlock();
    if (!cell || !block) return {};
    const Host::Vector3 origin = PanelOrigin();
    return {origin.x + block->position.x + cell->localPos.x, origin.y + block->position.y + cell->localPos.y,
            origin.z + block->position.z};
}

bool MeleeCells::SwitchStyle(int count, const std::vector<int>& camps) {
    const std::optional<CellStyle> style = StyleFor(count);
    if (!style || *style == currStyle) return false;
    if (StyleBlock* old = MutableBlock(currStyle)) old->visible = false;
    currStyle = *style;
    StyleBlock* block = MutableBlock(currStyle);
    if (block) block->visible = true;
    currSelectedCamp = -1;
    campData = camps;
    campMap.clear();
    for (std::size_t i = 0; i < camps.size(); ++i) campMap[camps[i]] = static_cast<int>(i);
    // Cells beyond the listed opponents stand for no one and take no taps.
    if (block)
        for (std::size_t i = camps.size(); i < block->cells.size(); ++i) block->cells[i].isDeath = true;
    panelVisible = currStyle != CellStyle::Normal;
    return true;
}

void MeleeCells::SetCellHp(int camp, int hp) {
    cellHp[camp] = hp;
    if (ItemCell* cell = CellOf(camp))
        for (std::size_t k = 0; k < cell->hps.size(); ++k) cell->hps[k] = static_cast<int>(k) < hp;
}

void MeleeCells::SetKoState(int camp, int koType) {
    koStates[camp] = koType;
    if (ItemCell* cell = CellOf(camp)) {
        cell->isDeath = true;
        cell->ko1 = koType == 1;
        cell->ko2 = koType != 1;
    }
}

void MeleeCells::SetSelectedFlag(int camp) {
    StyleBlock* block = MutableBlock(currStyle);
    if (!block || currStyle == CellStyle::None) return;
    if (camp == currSelectedCamp) {
        block->RestartLockOn();
        return;
    }
    currSelectedCamp = camp;
    const ItemCell* cell = CellOf(camp);
    block->MoveMarker(cell ? std::optional<Host::Vector3>(cell->localPos) : std::nullopt);
}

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
    if (StyleBlock* block = MutableBlock(currStyle)) block->Update(delta);
    if (!pendingPress) return;
    const Host::Vector3 p = *pendingPress;
    pendingPress.reset();
    const int camp = HitCamp(p);
    if (camp < 0 || camp == currSelectedCamp) return;
    if (Engine::World::Instance) {
        // The marker moves when the server's answer (command 68) comes back.
        if (IBattleLink* link = RunningPorts().link) link->SelectAttackPattern(2, camp);
    } else {
        SetSelectedFlag(camp);
    }
}

}  // namespace Quor
