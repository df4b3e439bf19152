#pragma once
// A command over an info record T: every posted info is recorded with its frame and applied in
// that frame, and again whenever a rollback re-runs it. Infos are never forgotten while the
// battle world lives.
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/ICommand.h"
#include "engine/battleworld/SnapshotRecorder.h"
#include "util/TypeName.h"

#include <string>
#include <typeinfo>

namespace Engine {

template <class T>
class BaseCommand : public ICommand {
public:
    BaseCommand() = default;
    BaseCommand(const BaseCommand&) = delete;
    BaseCommand& operator=(const BaseCommand&) = delete;

    // Recorded; applied at once when the world stands at that frame.
    void Post(int frameRate, const T& info) {
        snapRecorder.Take(frameRate, info);
        const BattleEntity* world = BattleEntity::Instance();
        if (world && frameRate == world->FrameRate()) OnProcess(frameRate, info);
    }

    // Every info recorded at exactly that frame, in posting order.
    void Execute(int frameRate) override {
        snapRecorder.FindValues(frameRate, [this](int frame, const T& info) { OnProcess(frame, info); });
    }

    // Commands are never forgotten while the world lives.
    void Clear(int /*frameRate*/) override {}

    // "Command:{class name},Snapshot:{history}"
    std::string ToString() const override {
        return "Command:" + Util::ClassName(typeid(*this)) + ",Snapshot:" + snapRecorder.ToString();
    }

    const SnapshotRecorder<T>& Recorder() const { return snapRecorder; }

protected:
    virtual void OnProcess(int /*frameRate*/, const T& /*info*/) {}

private:
    SnapshotRecorder<T> snapRecorder{true};
};

}  // namespace Engine
