#pragma once
// A trap laid by a skill at a distance along a camp's monster lane. The battle library decides where it
// lies, when it cools down, moves and goes; the pitfall only places its view. Not rolled back beyond its
// existence. Main thread only.
#include "config/ConfigSkillUnit.pb.h"
#include "engine/battleworld/BaseComponent.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/GObject.h"

#include <deque>

namespace Quor {

class CampMap;

// The pitfall's view.
class IPitfallView {
public:
    virtual ~IPitfallView() = default;
    // true: the cool-down look; false: the active look.
    virtual void SetDisplayState(bool cooling) = 0;
    // The view glides to the pitfall's new distance.
    virtual void SetSmooth() = 0;
};

class RecordingPitfallView : public Engine::BaseComponent<Engine::GObject>, public IPitfallView {
public:
    void SetDisplayState(bool value) override {
        cooling = value;
        ++displayChanges;
    }
    void SetSmooth() override { ++glides; }
    bool cooling = false;
    int displayChanges = 0;
    int glides = 0;
};

class Pitfall : public Engine::BaseEntity {
public:
    Pitfall() = default;

    const Config::ConfigSkillUnit* SkillConfig = nullptr;
    int Dist = 0;
    CampMap* campMap = nullptr;
    IPitfallView* RenderComp = nullptr;  // a component of this pitfall

    int AtkCampType() const { return atkCampType; }
    void InitInfo(const Config::ConfigSkillUnit* skillConfig, int atkDist, int atkCampType);
    // Dist changes and the view glides; the entity position stays.
    void SetDist(int value);

    void PreStart() override;
    void Clear() override;

protected:
    void OnInitial() override;
    void OnDisable() override {}

private:
    int atkCampType = 0;
    std::deque<int> enterQueue, leaveQueue;  // collision bookkeeping; no battle runs a hit test
};

}  // namespace Quor
