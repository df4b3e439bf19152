/*
 * Holds a behaviour's routines and steps them: StartRoutine runs the first step, ResumeRoutines
 * the later ones. Stopping only marks a slot; Prune frees marked and finished slots once resuming_
 * is back to 0, so a routine may stop itself, or start others, from inside its own step.
 */
#include "host/Behaviour.h"

#include "host/GameObject.h"

#include <algorithm>
#include <atomic>

namespace Host {
namespace {
std::atomic<std::uint64_t> g_nextRoutineId{1};
}

Behaviour::~Behaviour() = default;

bool Behaviour::isActiveAndEnabled() const {
    const GameObject* go = gameObject();
    return enabled_ && go && go->activeInHierarchy() && !go->IsDestroying();
}

std::uint64_t Behaviour::StartRoutine(Routine routine) {
    if (!routine.Valid()) return 0;
    auto slot = std::make_unique<Slot>();
    slot->id = g_nextRoutineId.fetch_add(1);
    slot->routine = std::move(routine);
    // The first step may start more routines and make routines_ reallocate; the slot is a separate
    // heap object, so this pointer survives that.
    Slot* raw = slot.get();
    routines_.push_back(std::move(slot));
    ++resuming_;
    raw->routine.Resume();
    --resuming_;
    // Must be read before Prune, which may free the slot behind raw. A routine stopped during its
    // own first step also gives 0.
    const std::uint64_t id = raw->routine.Done() || raw->stopped ? 0 : raw->id;
    Prune();
    return id;
}

void Behaviour::StopRoutine(std::uint64_t id) {
    for (auto& slot : routines_)
        if (slot->id == id) slot->stopped = true;
    Prune();
}

void Behaviour::StopAllRoutines() {
    for (auto& slot : routines_) slot->stopped = true;
    Prune();
}

std::size_t Behaviour::RoutineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                  [](const auto& s) { return !s->stopped && !s->routine.Done(); }));
}

void Behaviour::ResumeRoutines(bool endOfFramePass) {
    // Routines started during this pass wait for their own next turn.
    const std::size_t count = routines_.size();
    ++resuming_;
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        Slot* slot = routines_[i].get();
        if (slot->stopped || !slot->routine.Ready(endOfFramePass)) continue;
        slot->routine.Resume();
    }
    --resuming_;
    Prune();
}

void Behaviour::Prune() {
    // A routine's frame cannot be freed while one of its steps is still running.
    if (resuming_ > 0) return;
    std::erase_if(routines_, [](const auto& s) { return s->stopped || s->routine.Done(); });
}

}  // namespace Host
