#pragma once
// The full-screen loading view of the start-up: the hot update's size, progress and failures, and
// the announcement of a newer application with the button that opens its store page. Built from
// the built-in UI package "UI/LoadingResource". Main thread only.
#include "app/VersionManager.h"
#include "gui/GObject.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace UI {

struct MessageParams {
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::function<void()> okCallBack;
    std::function<void()> closeCallBack;
    std::optional<std::map<std::string, std::string>> okParams;
    std::optional<std::map<std::string, std::string>> closeParams;
};

// What the view's buttons do outside it; the program's forms reach the hot update and the system.
struct LoadingActions {
    std::function<void()> downloadResPkg;
    std::function<void()> retryCheckUpdate;
    std::function<void(const std::string&)> openUrl;
};

// The hot update's event payloads as the view takes them; kept here so that they follow the
// version manager's own types in one place.
using UpdateFailPayload = Engine::VersionManager::ErrorCode;  // 302: the failure code
using AppStorePayload = std::string;                          // 303: the store address
using ResSizePayload = std::int64_t;                          // 304: the size of the resource package
using UpdateProgressPayload = Engine::DownloadProgress;       // 305: bytes so far, of all, and percent
inline float ProgressPercent(const UpdateProgressPayload& p) { return static_cast<float>(p.progress); }

// Starts a program with these arguments (argv[0] the program), without a shell; false when it
// could not start.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
// The program's spawner: posix_spawnp, not waited for.
bool SpawnDetached(const std::vector<std::string>& argv);

// Opens an http or https address with the desktop's opener (xdg-open, the address its only
// argument); any other address is refused (logged). False when refused or the opener could not start.
bool OpenStoreUrl(const std::string& url, const Spawner& spawn = SpawnDetached);

class UILoadingView {
public:
    static constexpr const char* C_RESPACKAGE = "UI/LoadingResource";
    static constexpr const char* C_RESOBJECT = "LoadingResource";
    static constexpr int EVENT_CHECK_UPDATE_FAIL = 302;
    static constexpr int EVENT_CHECK_APP_SUCCESS = 303;
    static constexpr int EVENT_CHECK_RES_SUCCESS = 304;
    static constexpr int EVENT_UPDATE_PROGRESS = 305;

    explicit UILoadingView(LoadingActions actions);
    ~UILoadingView();
    UILoadingView(const UILoadingView&) = delete;
    UILoadingView& operator=(const UILoadingView&) = delete;

    void ShowView();
    void ShowConfirm(const MessageParams& params);
    void Dispose();

    // Hot-update events (also reached through the global event dispatcher).
    void OnCheckUpdateFail(UpdateFailPayload code);
    void UpdateProgress(UpdateProgressPayload progress);
    void CheckUpdateResSuccess(ResSizePayload bytes);
    void CheckUpdateAppSuccess(AppStorePayload url);

    Gui::GComponent* view() const;
    bool needClose() const { return needClose_; }

private:
    void OnOk(Gui::GObject& button);
    void OnClose(Gui::GObject& button);
    Gui::GObject* Find(const char* path) const;

    LoadingActions actions_;
    Gui::GObject* view_ = nullptr;
    std::uint64_t viewId_ = 0;
    Gui::GComponent* frame_ = nullptr;
    std::function<void()> okCallback_, closeCallback_;
    bool needClose_ = false;
    bool registered_ = false;
};

}  // namespace UI
