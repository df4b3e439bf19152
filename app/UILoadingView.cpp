/*
 * Shows the hot update on screen and turns its events and the player's clicks into calls of the
 * LoadingActions. ShowView builds the view and registers four handlers with the global dispatcher.
 * Failures and application updates go through ShowConfirm, which parks a callback that OnOk or
 * OnClose later takes out and runs, while progress and size only change widgets. Widgets are
 * looked up afresh through view() and Find, so handlers still run when the view is gone. Dispose
 * undoes ShowView and is repeated by the destructor.
 */
#include "app/UILoadingView.h"

#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/EventDispatcher.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "util/Delegate.h"
#include "util/StringFormat.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>

// POSIX leaves this declaration to the program; SpawnDetached passes it on so that the child
// inherits this process's environment.
extern char** environ;

namespace UI {

namespace {

// The fallback covers a key without a configured text, so the dialogs have words even then.
std::string ClientText(int key, const char* fallback) {
    const std::string* text = StaticConfigUtil::GetClientConfig(key);
    return text ? *text : std::string(fallback);
}

}  // namespace

// posix_spawnp wants a null-terminated array of mutable pointers, so args borrows the strings of
// argv, which outlive the call. The program is searched for in PATH.
bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Not waited for: the opener outlives its window; reaped when it ends.
    ::waitpid(pid, nullptr, WNOHANG);
    // True tells that the spawn succeeded, not how the program ended.
    return true;
}

bool OpenStoreUrl(const std::string& url, const Spawner& spawn) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        Engine::EngineLogger::LogError("OpenURL refused: not an http or https address: " + url);
        return false;
    }
    // The cast matters where char is signed: a UTF-8 byte such as 0xE4 would be negative and count
    // as a control character.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            Engine::EngineLogger::LogError("OpenURL refused: control characters in the address");
            return false;
        }
    // One argument to the opener, no shell between: the address cannot become a command.
    if (!spawn || !spawn({"xdg-open", url})) {
        Engine::EngineLogger::LogError("OpenURL: xdg-open could not start");
        return false;
    }
    return true;
}

UILoadingView::UILoadingView(LoadingActions actions) : actions_(std::move(actions)) {}

// The dispatcher's delegates hold this object, so they must be gone before it is.
UILoadingView::~UILoadingView() { Dispose(); }

// view_ is trusted only while Objects::IsAlive confirms it together with the id taken in ShowView;
// a view destroyed elsewhere reads as null instead of being dereferenced.
Gui::GComponent* UILoadingView::view() const {
    return view_ && Gui::Objects::IsAlive(view_, viewId_) ? view_->asComponent() : nullptr;
}

// Null when the view is gone or the path leads nowhere, so callers test the result before use.
Gui::GObject* UILoadingView::Find(const char* path) const {
    Gui::GComponent* v = view();
    return v ? v->GetChildByPath(path) : nullptr;
}

void UILoadingView::ShowView() {
    std::string error;
    Gui::GObject* made = nullptr;
    if (Gui::UIPackage::AddPackage(std::string(C_RESPACKAGE), &error))
        made = Gui::UIPackage::CreateObject(C_RESOBJECT, "Main");
    // An empty error here means that the package loaded but held no usable "Main", so a reason is
    // filled in for the log.
    if (!made || !made->asComponent()) {
        if (error.empty()) error = "no component Main";
        Engine::EngineLogger::LogErrorFormat("Add loading resource {0}, fail! {1}", C_RESPACKAGE, error);
    } else {
        view_ = made, viewId_ = made->id();
        made->MakeFullScreen();
        Gui::GRoot::inst().AddChild(*made);
        if (auto* confirm = made->asComponent()->GetChildByPath("ViewConfirm.frame")) frame_ = confirm->asComponent();
    }
    // Registered even when no view could be made: CheckUpdateResSuccess then still starts the
    // download.
    auto& events = Engine::EventDispatcher::Global();
    events.Regist(EVENT_CHECK_UPDATE_FAIL, Act<UpdateFailPayload>(this, &UILoadingView::OnCheckUpdateFail));
    events.Regist(EVENT_UPDATE_PROGRESS, Act<UpdateProgressPayload>(this, &UILoadingView::UpdateProgress));
    events.Regist(EVENT_CHECK_RES_SUCCESS, Act<ResSizePayload>(this, &UILoadingView::CheckUpdateResSuccess));
    events.Regist(EVENT_CHECK_APP_SUCCESS, Act<AppStorePayload>(this, &UILoadingView::CheckUpdateAppSuccess));
    registered_ = true;
}

// Updates the one dialog in place. A title, text or callback missing from params leaves the
// previous one standing, whereas each button's data is replaced every time, so an address from an
// earlier dialog does not linger.
void UILoadingView::ShowConfirm(const MessageParams& params) {
    Gui::GComponent* v = view();
    if (!v) return;
    if (auto* ctrl = v->GetController("ctrlScene")) ctrl->SetSelectedIndex(1);
    // The kind is checked before the static_cast, because the path may name a widget of another
    // type.
    auto setText = [&](const char* name, const std::optional<std::string>& text) {
        if (!text) return;
        if (auto* t = Find((std::string("ViewConfirm.frame.") + name).c_str()); t && t->kind() == Gui::ObjectKind::Text)
            static_cast<Gui::GTextField*>(t)->SetText(*text);
    };
    setText("titleText", params.title);
    setText("tipText", params.text);
    if (params.okCallBack) okCallback_ = params.okCallBack;
    if (params.closeCallBack) closeCallback_ = params.closeCallBack;
    if (auto* ok = Find("ViewConfirm.frame.sureBtn")) {
        ok->onClick = [this](Gui::GObject& b) { OnOk(b); };
        ok->data = params.okParams ? std::any(*params.okParams) : std::any();
    }
    if (auto* close = Find("ViewConfirm.frame.closeBtn")) {
        close->onClick = [this](Gui::GObject& b) { OnClose(b); };
        close->data = params.closeParams ? std::any(*params.closeParams) : std::any();
    }
}

// needClose_ decides whether the dialog hides: true after a failed check, false for an application
// update, where it stays up.
void UILoadingView::OnOk(Gui::GObject&) {
    if (needClose_)
        if (auto* v = view(); v && v->GetController("ctrlScene")) v->GetController("ctrlScene")->SetSelectedIndex(0);
    // The callback is taken out before it runs, since it may lead to a new ShowConfirm; clearing
    // the member afterwards would wipe the callback just stored.
    auto callback = std::move(okCallback_);
    okCallback_ = nullptr;
    if (callback) callback();
}

// Hides the dialog whatever needClose_ says, and leaves a pending okCallback_ in place.
void UILoadingView::OnClose(Gui::GObject&) {
    if (auto* v = view(); v && v->GetController("ctrlScene")) v->GetController("ctrlScene")->SetSelectedIndex(0);
    auto callback = std::move(closeCallback_);
    closeCallback_ = nullptr;
    if (callback) callback();
}

void UILoadingView::OnCheckUpdateFail(UpdateFailPayload code) {
    needClose_ = true;
    MessageParams p;
    p.text = ClientText(10000101, "更新失败，请重试");
    using Code = Engine::VersionManager::ErrorCode;
    // After these two codes the package's address is already known, so only the download is
    // repeated. Other codes, NetError for example, run the whole check again.
    const bool download = code == Code::DownloadFail || code == Code::UncompressFail;
    p.okCallBack = download ? actions_.downloadResPkg : actions_.retryCheckUpdate;
    if (!p.okCallBack) p.okCallBack = [] {};  // a missing action still replaces the pending one
    ShowConfirm(p);
}

// A NaN or infinite percent is shown as 0 and never reaches the bar.
void UILoadingView::UpdateProgress(UpdateProgressPayload progress) {
    const float percent = ProgressPercent(progress);
    if (auto* bar = Find("progressBar"); bar && bar->kind() == Gui::ObjectKind::Progress)
        static_cast<Gui::GProgressBar*>(bar)->SetValue(std::isfinite(percent) ? percent : 0.0f);
}

// The download starts without asking the player, whether or not the text widget was found.
void UILoadingView::CheckUpdateResSuccess(ResSizePayload bytes) {
    if (auto* t = Find("textProgress"); t && t->kind() == Gui::ObjectKind::Text)
        static_cast<Gui::GTextField*>(t)->SetText(
            Util::Format(ClientText(10000100, "正在下载 {0}"), Engine::DownloadUtil::GetBytesSizeUnit(bytes)));
    if (actions_.downloadResPkg) actions_.downloadResPkg();
}

// The address is both the dialog's text and the button's data, from which the callback reads it
// back on the click.
void UILoadingView::CheckUpdateAppSuccess(AppStorePayload url) {
    needClose_ = false;
    MessageParams p;
    p.text = url;
    p.okParams = std::map<std::string, std::string>{{"url", url}};
    p.okCallBack = [this] {
        auto* ok = Find("ViewConfirm.frame.sureBtn");
        // The pointer form of any_cast gives null for empty or foreign data instead of throwing.
        const auto* params = ok ? std::any_cast<std::map<std::string, std::string>>(&ok->data) : nullptr;
        if (!params || !params->count("url")) return;
        // A copy, so that the address survives an action that replaces the button's data.
        const std::string address = params->at("url");
        if (actions_.openUrl) actions_.openUrl(address);
    };
    ShowConfirm(p);
}

// Can run twice: view() is null the second time and registered_ keeps the handlers from being
// removed again.
void UILoadingView::Dispose() {
    if (auto* v = view()) v->Dispose();
    view_ = nullptr, frame_ = nullptr;
    Gui::UIPackage::RemovePackage(C_RESOBJECT);
    if (registered_) {
        auto& events = Engine::EventDispatcher::Global();
        // These delegates are built anew, so event id, object and method must mirror the
        // registrations in ShowView.
        events.UnRegist(EVENT_CHECK_UPDATE_FAIL, Act<UpdateFailPayload>(this, &UILoadingView::OnCheckUpdateFail));
        events.UnRegist(EVENT_UPDATE_PROGRESS, Act<UpdateProgressPayload>(this, &UILoadingView::UpdateProgress));
        events.UnRegist(EVENT_CHECK_RES_SUCCESS, Act<ResSizePayload>(this, &UILoadingView::CheckUpdateResSuccess));
        events.UnRegist(EVENT_CHECK_APP_SUCCESS, Act<AppStorePayload>(this, &UILoadingView::CheckUpdateAppSuccess));
        registered_ = false;
    }
}

}  // namespace UI
