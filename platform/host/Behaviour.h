#pragma once
// A component with hooks the frame loop calls, and the routines it runs.
// Order in a frame: Start (once, before the first Update), Update, the routines whose wait ended,
// LateUpdate, the routines waiting for the end of the frame; destroyed objects retire after that.
#include "host/Component.h"
#include "host/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Host {

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // Enabled, on an object active in the hierarchy and not being destroyed.
    bool isActiveAndEnabled() const;

    // Runs the routine's first step now and keeps it until it ends or is stopped; returns its id
    // (0 when it ended in that first step).
    std::uint64_t StartRoutine(Routine routine);
    void StopRoutine(std::uint64_t id);
    void StopAllRoutines();
    // Routines still running.
    std::size_t RoutineCount() const;

    // Called when the component is added (on an active object) or when its object first becomes active.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class FrameLoop;
    friend class Scene;
    struct Slot {
        std::uint64_t id;
        Routine routine;
        bool stopped = false;
    };
    void ResumeRoutines(bool endOfFramePass);
    void Prune();

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    int resuming_ = 0;  // depth of routine steps on the stack; slots are freed only at depth 0
    std::vector<std::unique_ptr<Slot>> routines_;
};

}  // namespace Host
