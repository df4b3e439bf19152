#pragma once
// The heroes on the cells of each camp: builds heroes with their views, answers lookups by cell and by
// configuration id, turns touches on the own board into pick-up and drop events (201), tells the Lua UI
// how many heroes of each deck type the player has and draws the link lines of linked-line heroes.
#include "battle/actors/Hero.h"
#include "battle/ports/ActorViews.h"
#include "engine/battleworld/EntityCollection.h"
#include "host/WindowEvent.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace Host {
class RenderCamera;
}

namespace Quor {

class HeroCollection : public Engine::EntityCollection<Hero> {
public:
    static constexpr int Seed = 10086;

    HeroCollection(int campCount, bool isSortInstanceId);
    ~HeroCollection() override;

    // The first active hero of the camp on that cell, or null.
    Hero* FindByCellId(int camp, int cellId) const;
    // False when the camp's list holds no hero at all; otherwise the active heroes of that id.
    bool FindById(int camp, int id, std::vector<Hero*>& heroes) const;
    // A free cell of the camp's board, drawn from the list of free cells; -1 when the board is full.
    int RandomCellId(int camp);

    // Pointer input of the host window; used by the next Update.
    void OnWindowEvent(const Host::WindowEvent& event);
    // The camera that turns touches into world points, with the window size; none: the battle camera.
    void SetTouchCamera(const Host::RenderCamera* camera, int width, int height);
    // Whether a screen point lies over a UI widget; none: never.
    void SetUiHitTest(bool (*overUi)(float x, float y)) { uiHitTest = overUi; }
    Hero* SelectedHero() const { return selectedHero; }
    // The pointer's last position in world units through the touch camera; zero without a camera.
    Host::Vector3 CurrMouseWorldPos() const;
    // Ends the current drag as a lift on no target (the touch was cancelled or the window lost focus).
    void CancelSelection();
    // True while the lift of a cancelled drag is being dispatched.
    bool LiftCancelled() const { return liftCancelled; }

    void Update(float delta) override;

    // The link-line effects shown for a camp.
    const std::vector<IFxEffect*>* LinkEffects(int camp) const;

protected:
    void OnInit() override;
    void OnDispose() override;
    Hero* ConstructEntity(int id) override;

private:
    void OnCheckForeverSkillLinkedLine(int camp);
    void OnHeroChangeActive(int camp);
    void Link(Hero& hero, int neighbourCell, const std::vector<Hero*>& heroes, std::vector<IFxEffect*>& links);
    void UnregisterEvents();
    const Host::RenderCamera* Camera() const;

    std::mt19937 cellRandom{Seed};
    Hero* selectedHero = nullptr;
    std::string linkEffectPath;
    bool linkEffectRead = false;
    std::map<int, std::vector<IFxEffect*>> linkEffectMap;
    bool registered = false;

    // Pointer state of the current engine frame.
    bool pointerDown = false;
    bool pointerUp = false;
    Host::Vector3 pointerPos;
    const Host::RenderCamera* touchCamera = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    bool (*uiHitTest)(float, float) = nullptr;
    bool liftCancelled = false;

    std::vector<Hero*> scratch;
    std::vector<int> freeCells;
};

}  // namespace Quor
