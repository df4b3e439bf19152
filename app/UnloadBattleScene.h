#pragma once
// The scenes between a battle and the lobby: they tell the Lua UI, release the resources nothing
// holds any more, and tell it again once the release has finished (progress 1). The Lua UI then
// starts the next scene; these scenes never leave by themselves.
#include "engine/world/GameMode.h"

#include <memory>

class UnloadBattleScene : public Engine::GameMode {
public:
    ~UnloadBattleScene() override;
    void StartPlay() override;
    void Dispose() override;
    // The release's progress: 1 or more sends the completion command, once; lower values do nothing.
    void OnUnloadProgress(float progress);
    bool Completed() const { return completed_; }

protected:
    // What the Lua UI hears when the release has finished.
    virtual const char* CompletionCommand() const;

private:
    bool completed_ = false;
    // Cleared when the scene is disposed: a release finishing after another scene change reaches nobody.
    std::shared_ptr<UnloadBattleScene*> self_;
};

// After a tutorial battle: the same, completed by "CmdBattleGuideComplete".
class UnloadGuideBattleScene : public UnloadBattleScene {
protected:
    const char* CompletionCommand() const override;
};
