/*
 * Drives the start of the game as a coroutine on the host behaviour. StartUp prepares the backdrop
 * and UI client and starts Steps, which pauses at two gates: updateDone_, set by event 301, and
 * luaState_, set by the Lua start callbacks. At the end Steps raises event 101, and OnAllStepDone
 * closes the loading view and runs the stored completions. Init must have registered both event
 * handlers first, or the sequence stops at the update gate. CleanUp returns the object to a state
 * from which StartUp can run again.
 */
#include "app/LaunchSequence.h"

#include "app/AssetBundleInfo.h"
#include "app/LuaManager.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "app/SoundManager.h"
#include "app/UIGLoader.h"
#include "app/UIGameClient.h"
#include "app/UILoadingView.h"
#include "app/VersionManager.h"
#include "config/ConfigDataGroupBase.h"
#include "config/ScriptableObjGroupBase.h"
#include "engine/EngineLogger.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/Localization.h"
#include "engine/SystemAdapter.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "imgui/LogViewer.h"

#include <algorithm>
#include <cctype>

// Constructor and destructor are defined here because the header only forward-declares
// UIGameClient and UILoadingView, and the unique_ptr members need the complete types to delete
// them.
LaunchSequence::LaunchSequence() = default;

LaunchSequence::~LaunchSequence() = default;

void LaunchSequence::Init() {
    Engine::EventDispatcher::Global().Regist(EVENT_ALL_STEP_DONE, Act<>(this, &LaunchSequence::OnAllStepDone));
    Engine::EventDispatcher::Global().Regist(EVENT_UPDATE_DONE, Act<>(this, &LaunchSequence::OnUpdateDone));
}

// Calling this during a run replaces the routine but keeps the completions already stored, so the
// earlier caller's callback and the new one both run when the new sequence ends. With a null host
// no routine starts and Running() stays false.
void LaunchSequence::StartUp(Host::Behaviour* host, bool showLogViewer, bool isRestart, Act<> done) {
    Engine::EngineLogger::LogFormat("LaunchSequence: start up (restart {0})", isRestart);
    InitUIBackstage();
    if (!isRestart) {
        Engine::SystemAdapter::InitSystemInfo();
        Engine::GameInstance::Instance()->Start();
        if (showLogViewer && !DebugGui::LogViewer::Find()) {
            DebugGui::LogViewer::Create();
            Engine::EngineLogger::LogFormat("LaunchSequence: log viewer {0} (F1 or ` opens it)",
                                            DebugGui::LogViewer::kObjectName);
        }
    }
    uiClient_ = std::make_unique<UI::UIGameClient>();
    completions_.Combine(done);
    // host_ still refers to the previous host here, the one that owns the old routine, so the stop
    // has to come before host_ is reassigned.
    if (routine_ && host_) host_->StopRoutine(routine_);
    host_ = host;
    routine_ = host_ ? host_->StartRoutine(Steps()) : 0;
}

Host::Routine LaunchSequence::Steps() {
    // Waiting a frame first means StartUp has returned, and routine_ is set, before any step does
    // its work.
    co_await Host::NextFrame{};
    Engine::SystemAdapter::EnableHighLoadingMode(true);
    TipStep("Decompress File");
    TipStep("Update Resource");
    // The check ends with 301 once resources are up to date (at once when there is nothing to ask);
    // meanwhile the loading view shows its progress, failures and retries.
    updateDone_ = false;
    // The flag is cleared before this call because 301 may be raised during it. Clearing it
    // afterwards would lose that event and leave the wait below without an end.
    Engine::VersionManager::Instance()->CheckUpdate(host_.Get());
    co_await Host::Until{[this] { return updateDone_; }};
    // The bundle folders and their manifests, as installed.
    Engine::GameInstance::Instance()->ResourceManager()->InitManifest();
    Engine::GameInstance::Instance()->SoundManager()->InitManifest();
    co_await Host::NextFrame{};
    TipStep("Init Lua");
    // Set before the start, so that a success or failure reported during the call is not
    // overwritten by Loading.
    luaState_ = LuaStep::Loading;
    UI::LuaManager::Instance()->OnLoadFailed.Combine(Act<>(this, &LaunchSequence::OnLuaLoadFailed));
    UI::UIClientMono::StartUp(Act<>(this, &LaunchSequence::OnInitUILuaSuccess));
    // Held here until the scripts launched; a failed load waits for RetryLua.
    co_await Host::Until{[this] { return luaState_ == LuaStep::Launched; }};
    TipStep("Load Language");
    LoadUILanguage(Engine::Localization::GetLanguage());
    co_await Host::NextFrame{};
    Engine::SystemAdapter::EnableHighLoadingMode(false);
    TipStep("Load CommonRes");
    Engine::GameInstance::Instance()->ResourceManager()->LoadCommonRes();
    // Cleared before the event goes out: a completion callback then sees Running() as false, and a
    // StartUp made from it does not try to stop the routine it is running in.
    routine_ = 0;
    AllStepDone();
}

void LaunchSequence::OnInitUILuaSuccess() {
    Engine::EngineLogger::Log("LaunchSequence: Lua launched");
    luaState_ = LuaStep::Launched;
}

// Steps is not ended by a failure. It stays at its wait, which only Launched satisfies, so a
// successful retry continues the same run.
void LaunchSequence::OnLuaLoadFailed() {
    luaState_ = LuaStep::Failed;
    Engine::EngineLogger::LogError("LaunchSequence: the Lua scripts failed to load; RetryLua tries again");
    if (onLuaFailed_) onLuaFailed_();
}

void LaunchSequence::RetryLua() {
    // Accepted only after a reported failure, so a repeated click while the scripts load, or one
    // after they launched, does not throw away the current state.
    if (luaState_ != LuaStep::Failed) return;
    Engine::EngineLogger::Log("LaunchSequence: retrying the Lua start");
    // A new state: nothing of the failed load stays registered.
    UI::LuaManager::Instance()->Dispose();
    UI::LuaManager::ReleaseDisposed();
    luaState_ = LuaStep::Loading;
    // The failure callback is attached again because the manager that held the earlier one has
    // just been disposed.
    UI::LuaManager::Instance()->OnLoadFailed.Combine(Act<>(this, &LaunchSequence::OnLuaLoadFailed));
    UI::UIClientMono::StartUp(Act<>(this, &LaunchSequence::OnInitUILuaSuccess));
}

void LaunchSequence::AllStepDone() { Engine::EventDispatcher::Global().DispatchEvent(EVENT_ALL_STEP_DONE); }

void LaunchSequence::OnAllStepDone() {
    // 101 outside a run (no loading view) belongs to no start-up: nothing to finish.
    if (!loadingView_) return;
    TipStep("All Step Done");
    // The view is destroyed before the callbacks run, so a new view made by a restart inside a
    // callback is not the one removed here.
    loadingView_.reset();
    // Taken out first: a callback may start the sequence again.
    auto callbacks = completions_;
    completions_.Clear();
    callbacks();
}

void LaunchSequence::OnUpdateDone() { updateDone_ = true; }

void LaunchSequence::TipStep(const std::string& step) {
    Engine::EngineLogger::LogWarningFormat("EngineLauncherRes TipStep: {0}", step);
}

void LaunchSequence::LoadUILanguage(const std::string& language) {
    // The texts built into the UI packages are the simplified Chinese ones.
    if (language.empty() || language == "zh-Hans") {
        Gui::UIPackage::ClearStrings();
        return;
    }
    // The bundle name is lower case but the asset keeps the original spelling: "zh-Hant" loads the
    // bundle "zh-hant" and then the text "zh-Hant" from it.
    std::string lower = language;
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Engine::ResourceManager* resources = Engine::ResourceManager::Instance;
    const std::shared_ptr<Engine::AssetBundleInfo> bundle =
        resources ? resources->SyncLoadBundleUI(Engine::MODEL_LOAD_TYPE_UILANG, lower) : nullptr;
    const auto text =
        bundle && bundle->assetBundle ? bundle->assetBundle->LoadAsset<Host::TextAsset>(language) : nullptr;
    if (!text) {
        Engine::EngineLogger::LogWarningFormat("OnLoadUILang Error lang{0}.", language);
    } else {
        std::string error;
        if (!Gui::UIPackage::SetStringsSource(text->text(), &error))
            Engine::EngineLogger::LogWarningFormat("OnLoadUILang Error lang{0}. {1}", language, error);
    }
    // Comes after SetStringsSource has read the text, and also runs when the text was missing or
    // rejected, so the bundle is not left loaded.
    if (bundle && bundle->assetBundle) bundle->assetBundle->Unload(true);
}

// Stopping the routine and clearing the completions come first, so an abandoned run neither
// continues during the teardown nor reports success. The event registrations from Init stay in
// place for the next StartUp.
void LaunchSequence::CleanUp() {
    Engine::EngineLogger::Log("LaunchSequence: clean up");
    if (routine_ && host_) host_->StopRoutine(routine_);
    routine_ = 0;
    completions_.Clear();
    if (uiClient_) {
        // The command has to go out while the client and the Lua state still exist; both are
        // disposed just below.
        uiClient_->SendCommand("CmdDestroyUI");
        uiClient_->Dispose();
    }
    uiClient_.reset();
    luaState_ = LuaStep::None;
    // The next start runs a new Lua state, loading the scripts again.
    if (UI::LuaManager::HasInstance()) UI::LuaManager::Instance()->Dispose();
    // Lets the next InitUIBackstage build a new loading view. With the flag still set, StartUp
    // would have no view, and OnAllStepDone would return before running the completions.
    backstage_ = false;
    loadingView_.reset();
    Gui::GRoot::inst().Reset();
    Gui::UIPackage::RemoveAllPackages();
    if (Engine::GameInstance::HasInstance()) Engine::GameInstance::Instance()->Cleanup();
    // Tables and asset caches load afresh after the restart, from files the hot update may have replaced.
    Engine::ConfigDataGroupBase::DisposeAll();
    Engine::ScriptableObjGroupBase::DisposeAll();
}

void LaunchSequence::InitUIBackstage() {
    if (backstage_) return;
    backstage_ = true;
    Engine::EngineLogger::Log("LaunchSequence: UI backstage 1080x1920");
    Gui::UIConfig::designWidth = 1080, Gui::UIConfig::designHeight = 1920;
    Gui::UIConfig::defaultFont = "FZZongYi-M05";
    UI::UIGLoader::Register();
    if (!loadingView_) {
        UI::LoadingActions actions;
        actions.downloadResPkg = [] { Engine::VersionManager::Instance()->DownloadResPkg(); };
        actions.retryCheckUpdate = [] { Engine::VersionManager::Instance()->RetryCheckUpdate(); };
        actions.openUrl = [](const std::string& url) { UI::OpenStoreUrl(url); };
        loadingView_ = std::make_unique<UI::UILoadingView>(std::move(actions));
        loadingView_->ShowView();
    }
}

void LaunchSequence::Dispose() {
    Engine::SystemAdapter::DisposeSystemInfo();
    // The delegates are built anew from the same object and method as in Init, so the two must be
    // kept in step for the removal to find its match.
    Engine::EventDispatcher::Global().UnRegist(EVENT_ALL_STEP_DONE, Act<>(this, &LaunchSequence::OnAllStepDone));
    Engine::EventDispatcher::Global().UnRegist(EVENT_UPDATE_DONE, Act<>(this, &LaunchSequence::OnUpdateDone));
    if (routine_ && host_) host_->StopRoutine(routine_);
    routine_ = 0;
    host_ = nullptr;
    completions_.Clear();
    if (uiClient_) uiClient_->Dispose();
    uiClient_.reset();
    Util::TSingleton<LaunchSequence>::Dispose();
}
