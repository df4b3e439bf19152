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
#include <string>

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
    // Announces a step of the start-up in the log.
    static void TipStep(const std::string& step);
    // The UI strings of `language` from its bundle ("uilang/{language}.ui"); none for "zh-Hans" or
    // no language. A missing bundle or text is a warning and keeps the strings as they are.
    static void LoadUILanguage(const std::string& language);
    void Dispose() override;

    bool Running() const { return routine_ != 0; }
    // After a failed script load: loads the scripts again into a new Lua state.
    void RetryLua();
    bool LuaFailed() const { return luaState_ == LuaStep::Failed; }
    // What shows the failure and offers RetryLua (the loading view); called on each failure.
    void SetLuaFailedView(Act<> show) { onLuaFailed_ = show; }
    UI::UIGameClient* UIClient() const { return uiClient_.get(); }
    // The loading view shown from the backstage until all steps are done; null outside.
    UI::UILoadingView* LoadingView() const { return loadingView_.get(); }

private:
    Host::Routine Steps();
    void AllStepDone();
    void OnAllStepDone();
    void OnUpdateDone();
    void OnInitUILuaSuccess();
    void OnLuaLoadFailed();

    enum class LuaStep { None, Loading, Launched, Failed };
    LuaStep luaState_ = LuaStep::None;
    Act<> onLuaFailed_;

    Host::Ref<Host::Behaviour> host_;  // the launcher; null once it is gone
    std::uint64_t routine_ = 0;
    bool backstage_ = false;
    bool updateDone_ = false;  // 301 arrived during this run
    Util::MulticastDelegate<void()> completions_;
    std::unique_ptr<UI::UIGameClient> uiClient_;
    std::unique_ptr<UI::UILoadingView> loadingView_;
};
