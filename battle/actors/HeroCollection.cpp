/*
 * Builds heroes with their views, turns pointer input into selection events and answers hero
 * changes with counts for Lua and fresh link effects. OnWindowEvent records presses, moves and
 * lifts, and the next Update consumes them; a cancelled pointer instead ends the drag at once
 * through CancelSelection. The two event handlers are bound to this object, so they are registered
 * in OnInit and removed on dispose or destruction, whichever comes first. Link effects are stored
 * per camp, and each check recycles the camp's old ones before drawing new ones.
 */
#include "battle/actors/HeroCollection.h"

#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/map/GameMap.h"
#include "battle/ports/LuaCommandSink.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Camera.h"
#include "host/RenderCamera.h"

#include <cmath>

namespace Quor {

namespace {

constexpr int kLinkEffectGlobal = 200202;

// Fallback views for a hero when the running ports supply no view factory.
void RecordingViews(Hero& hero) {
    auto* render = hero.AddComponent<RecordingRenderComponent>();
    auto* skin = hero.AddComponent<RecordingSkinComponent>();
    hero.SetViews(render, skin);
}

// Ids 0 and 1 both count as the primary pointer; events of further fingers are ignored, so they
// cannot move or drop the dragged hero.
bool IsPrimary(const Host::WindowEvent& event) { return event.pointerId <= 1; }

}  // namespace

HeroCollection::HeroCollection(int campCount, bool sortInstanceId) : EntityCollection<Hero>(campCount, sortInstanceId) {
    // A virtual call made in a base constructor would not reach this class's override, so OnInit
    // is called here, once the base and the members exist.
    OnInit();
}

HeroCollection::~HeroCollection() { UnregisterEvents(); }

void HeroCollection::OnInit() {
    // Reseeding with the fixed value makes the sequence behind RandomCellId start from the same
    // point after every OnInit.
    cellRandom.seed(Seed);
    auto& events = Engine::EventDispatcher::Global();
    events.Regist(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE,
                  Act<int>(this, &HeroCollection::OnCheckForeverSkillLinkedLine));
    events.Regist(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE,
                  Act<int>(this, &HeroCollection::OnHeroChangeActive));
    registered = true;
    // The path is read when the first link is drawn: building the world needs no tables.
    linkEffectRead = false;
    linkEffectMap.clear();
}

void HeroCollection::UnregisterEvents() {
    // Both OnDispose and the destructor come through here; the flag turns the second call into a
    // no-op.
    if (!registered) return;
    registered = false;
    auto& events = Engine::EventDispatcher::Global();
    events.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE,
                    Act<int>(this, &HeroCollection::OnCheckForeverSkillLinkedLine));
    events.UnRegist(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE,
                    Act<int>(this, &HeroCollection::OnHeroChangeActive));
}

void HeroCollection::OnDispose() {
    // An open drag is ended first, so its listeners still get the closing event.
    CancelSelection();
    UnregisterEvents();
}

Hero* HeroCollection::ConstructEntity(int id) {
    // The views go on before the id, which loads the row.
    Hero* hero = EntityCollection<Hero>::ConstructEntity(0);
    const HeroViewFactory views = RunningPorts().heroViews;
    (views ? views : &RecordingViews)(*hero);
    hero->InitId(id);
    return hero;
}

Hero* HeroCollection::FindByCellId(int camp, int cellId) const {
    const auto* list = GetEntities(camp);
    if (!list) return nullptr;
    for (Hero* hero : *list) {
        // Disabled heroes are skipped, so a cell holding only a disabled hero counts as free in
        // RandomCellId.
        if (hero->Enable() && hero->CellId == cellId) return hero;
    }
    return nullptr;
}

bool HeroCollection::FindById(int camp, int id, std::vector<Hero*>& heroes) const {
    return FindActiveEntities(camp, id, heroes);
}

int HeroCollection::RandomCellId(int camp) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const CampMap* board = world ? world->GetCampMap(camp) : nullptr;
    if (!board) return -1;
    const int cells = static_cast<int>(board->Data().cells.size());
    // A board with as many active heroes as cells is full, which saves the scan below.
    if (GetCampActiveCount(camp) >= cells) return -1;
    freeCells.clear();
    // Cell ids are taken to run from 0 to the cell count minus one. With 4 cells and heroes on 1
    // and 2, freeCells becomes {0, 3} and the draw picks index 0 or 1.
    for (int cell = 0; cell < cells; ++cell) {
        if (!FindByCellId(camp, cell)) freeCells.push_back(cell);
    }
    // The distribution requires an upper bound not below its lower one, and an empty list would
    // give -1.
    if (freeCells.empty()) return -1;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(freeCells.size()) - 1);
    return freeCells[static_cast<std::size_t>(pick(cellRandom))];
}

void HeroCollection::OnWindowEvent(const Host::WindowEvent& event) {
    switch (event.type) {
        case Host::WindowEventType::Resize:
            screenWidth = event.width;
            screenHeight = event.height;
            break;
        case Host::WindowEventType::PointerDown:
            if (!IsPrimary(event)) break;
            pointerDown = true;
            pointerPos = {event.x, event.y, 0.0f};
            break;
        case Host::WindowEventType::PointerMove:
            if (!IsPrimary(event)) break;
            pointerPos = {event.x, event.y, 0.0f};
            break;
        case Host::WindowEventType::PointerUp:
            if (!IsPrimary(event)) break;
            pointerUp = true;
            pointerPos = {event.x, event.y, 0.0f};
            break;
        case Host::WindowEventType::PointerCancel: CancelSelection(); break;
        default: break;
    }
}

void HeroCollection::SetTouchCamera(const Host::RenderCamera* camera, int width, int height) {
    touchCamera = camera;
    screenWidth = width;
    screenHeight = height;
}

const Host::RenderCamera* HeroCollection::Camera() const {
    if (touchCamera) return touchCamera;
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world && world->MainCamera() ? &world->MainCamera()->renderCamera() : nullptr;
}

Host::Vector3 HeroCollection::CurrMouseWorldPos() const {
    const Host::RenderCamera* camera = Camera();
    if (!camera || screenWidth <= 0 || screenHeight <= 0) return Host::Vector3::zero();
    Host::Vector3 world = camera->ScreenToWorldPoint(pointerPos, screenWidth, screenHeight);
    world.z = 0.0f;
    return world;
}

void HeroCollection::CancelSelection() {
    // Pending flags are dropped too, so a press that was cancelled before the next Update selects
    // nothing.
    pointerDown = pointerUp = false;
    if (!selectedHero) return;
    Hero* hero = selectedHero;
    // Cleared before the dispatch: a listener that asks for SelectedHero gets null, and a nested
    // CancelSelection returns early instead of sending a second lift.
    selectedHero = nullptr;
    liftCancelled = true;
    Engine::EventDispatcher::Global().DispatchEvent<bool, Hero*, Host::Vector3>(
        Engine::EventDefine::STR_BATTLE_HERO_SELECTED, false, hero, Host::Vector3::zero());
    liftCancelled = false;
}

void HeroCollection::Update(float delta) {
    EntityCollection<Hero>::Update(delta);
    const bool down = pointerDown;
    const bool up = pointerUp;
    // The flags are copied and cleared up front, so a press or lift is handled by one Update only,
    // and one recorded by a listener during the dispatch waits for the next.
    pointerDown = pointerUp = false;
    auto& events = Engine::EventDispatcher::Global();
    // A press is ignored while another hero is held or when it lands on a UI widget.
    if (down && !selectedHero && !(uiHitTest && uiHitTest(pointerPos.x, pointerPos.y))) {
        const Host::RenderCamera* camera = Camera();
        if (camera && screenWidth > 0 && screenHeight > 0) {
            const Host::Vector3 world = camera->ScreenToWorldPoint(pointerPos, screenWidth, screenHeight);
            const auto* list = GetEntities(BattleDataMgr::Instance()->OwnCamp());
            Hero* found = nullptr;
            for (std::size_t i = 0; list && i < list->size() && !found; ++i) {
                Hero* hero = (*list)[i];
                if (!hero->Enable()) continue;
                // The touch area is a square around ViewPos that grows with the cell scale: a
                // scale of 2 gives a reach of 1.5 to each side, edges included. The first hit in
                // list order ends the search.
                const float reach = Hero::HalfSize * hero->Pos.scale;
                if (std::fabs(world.x - hero->ViewPos.x) <= reach && std::fabs(world.y - hero->ViewPos.y) <= reach) {
                    found = hero;
                }
            }
            // The fixture test comes after the search, so a fixture hero under the pointer blocks
            // the pick-up instead of letting an overlapping hero behind it be taken.
            if (found && !found->IsFixtureState) {
                selectedHero = found;
                // The offset runs from the hero's position to the touched point, in world units.
                const Host::Vector3 offset{world.x - found->ViewPos.x, world.y - found->ViewPos.y, 0.0f};
                events.DispatchEvent<bool, Hero*, Host::Vector3>(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, true,
                                                                 found, offset);
            }
        }
    } else if (up && selectedHero) {
        Hero* hero = selectedHero;
        selectedHero = nullptr;
        events.DispatchEvent<bool, Hero*, Host::Vector3>(Engine::EventDefine::STR_BATTLE_HERO_SELECTED, false, hero,
                                                         Host::Vector3::zero());
    }
}

void HeroCollection::OnHeroChangeActive(int camp) {
    if (camp != BattleDataMgr::Instance()->OwnCamp()) return;
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    const Summoner* summoner = world->Summoners().FindByCamp(camp);
    if (!summoner) return;
    std::vector<int> counts;
    counts.reserve(summoner->HeroesTypeId.size());
    // One count is sent per deck entry, in the order of HeroesTypeId, so the receiver can match
    // counts to entries by position.
    for (int type : summoner->HeroesTypeId) counts.push_back(GetActiveCount(camp, type));
    LuaCommandSink::Call("CmdRefreshHeroCount", {counts});
}

const std::vector<IFxEffect*>* HeroCollection::LinkEffects(int camp) const {
    // Null means the camp was never checked; a checked camp without links gives an empty list.
    auto it = linkEffectMap.find(camp);
    return it == linkEffectMap.end() ? nullptr : &it->second;
}

void HeroCollection::OnCheckForeverSkillLinkedLine(int camp) {
    auto it = linkEffectMap.find(camp);
    if (it != linkEffectMap.end()) {
        // Recycling comes before the early returns below, so a camp whose last hero left loses its
        // lines as well.
        for (IFxEffect* effect : it->second) FxManager::Instance().Recycle(effect);
        it->second.clear();
    } else {
        it = linkEffectMap.emplace(camp, std::vector<IFxEffect*>()).first;
    }
    std::vector<Hero*> heroes;
    if (!GetActiveEntities(camp, heroes)) return;
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const GameMap* map = world ? world->GameMap() : nullptr;
    if (!map) return;
    const int columns = map->Columns();
    const int rows = map->Rows();
    // Guards the modulo below against a division by zero.
    if (columns <= 0) return;
    for (Hero* hero : heroes) {
        if (!hero->HasForeverSkill(static_cast<int>(SkillType::LinkedLine))) continue;
        const int cell = hero->CellId;
        // Each hero looks only at the next cell and the next row, so a pair is not linked from
        // both ends. With 5 columns and 3 rows, cell 3 links to 4, but cell 4 ends its row; cell 9
        // links to 14, while cell 10 is already in the last row.
        if ((cell + 1) % columns != 0) Link(*hero, cell + 1, heroes, it->second);
        if (cell < columns * (rows - 1)) Link(*hero, cell + columns, heroes, it->second);
    }
}

void HeroCollection::Link(Hero& hero, int neighbourCell, const std::vector<Hero*>& heroes,
                          std::vector<IFxEffect*>& links) {
    for (Hero* other : heroes) {
        // Only a neighbour with the same configuration id is linked.
        if (other->Id() != hero.Id() || other->CellId != neighbourCell) continue;
        if (!linkEffectRead) {
            // The flag, not the path, records the read, so a missing entry is not looked up again
            // for every link.
            linkEffectRead = true;
            const std::string* path = StaticConfigUtil::GetGlobal(kLinkEffectGlobal);
            linkEffectPath = path ? *path : std::string();
        }
        const Host::Vector3 a = hero.GetMiddleViewPos();
        const Host::Vector3 b = other->GetMiddleViewPos();
        const Host::Vector3 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
        IFxEffect* effect =
            FxManager::Instance().CreatePlay(linkEffectPath, mid, true, true, Engine::RenderLayer::RL_BkgEffect);
        if (effect) {
            // atan2 gives radians and the factor is 180 / pi: a neighbour straight to the right
            // gives 0 degrees, one in the positive y direction 90.
            effect->SetRotation(std::atan2(b.y - a.y, b.x - a.x) * 57.29578f);
            links.push_back(effect);
        }
        return;
    }
}

}  // namespace Quor
