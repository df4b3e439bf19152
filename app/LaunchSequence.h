#pragma once
// The start-up sequence the launcher runs: the UI backdrop, the environment (first start only),
// the UI controller, then the loading steps over the following frames, one per frame:
// hot update, Lua start, language strings, common resources. When all are done it raises
// event 101 and runs its completion callbacks once, on the main thread.
#include "host/Behaviour.h"
#include "util/Delegate.h"
#include "util/TSingleton.h"

#include <cstdint>
#include <memory>

namespace UI {
class UIGameClient;
class UILoadingView;
}  // namespace UI

class LaunchSequence : public Util::TSingleton<LaunchSequence> {
public:
    static constexpr int EVENT_ALL_STEP_DONE = 101;
    static constexpr int EVENT_UPDATE_DONE = 301;

    LaunchSequence();
    ~LaunchSequence() override;

    void Init() override;
    void StartUp(Host::Behaviour* host, bool showLogViewer, bool isRestart, Act<> done);
    // Abandons a sequence still running, sends "CmdDestroyUI" and destroys the UI, cleans the game
    // instance, then disposes every loaded table and asset cache.
    void CleanUp();
    void InitUIBackstage();
    void Dispose() override;

    bool Running() const { return routine_ != 0; }
    UI::UIGameClient* UIClient() const { return uiClient_.get(); }
    // The loading view shown from the backstage until all steps are done; null outside.
    UI::UILoadingView* LoadingView() const { return loadingView_.get(); }

private:
    Host::Routine Steps();
    void AllStepDone();
    void OnAllStepDone();
    void OnUpdateDone();

    Host::Ref<Host::Behaviour> host_;  // the launcher; null once it is gone
    std::uint64_t routine_ = 0;
    bool backstage_ = false;
    Util::MulticastDelegate<void()> completions_;
    std::unique_ptr<UI::UIGameClient> uiClient_;
    std::unique_ptr<UI::UILoadingView> loadingView_;
};
