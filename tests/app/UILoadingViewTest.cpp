/*
 * Drives the loading view with global events and simulated clicks, then checks the page shown, the
 * tip text and the outside actions that ran. The fixture gives the view three callbacks that only
 * count or record, so no download or browser starts. An event from the global dispatcher switches
 * the view's ctrlScene page and may arm a callback, which a click on the confirm button then runs.
 * The last test needs no view and checks the store opener through a recording spawner.
 */
#include "app/UILoadingView.h"

#include "common/LogCapture.h"
#include "engine/EventDispatcher.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/CommandLine.h"
#include "host/WindowEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::UILoadingView;

// The view over the built-in package, driven through the global events and clicked through the
// root's pointer events, with its outside actions counted.
class UILoadingViewTest : public ::testing::Test {
protected:
    // The GUI root is shared by the whole process, so it is reset here and again in the destructor
    // to keep one test's tree out of the next. The package folder is set before the view that is
    // built from it.
    UILoadingViewTest() {
        Gui::GRoot::inst().Reset();
        Gui::GRoot::inst().SetWindowSize(1080, 1920);
        Gui::UIPackage::builtinRoot = Host::CommandLine::DefaultPackagedPath() + "/Resources";
        UI::LoadingActions actions;
        // The callbacks capture the fixture itself, so the view that holds them must not outlive
        // it.
        actions.downloadResPkg = [this] { ++downloads; };
        actions.retryCheckUpdate = [this] { ++retries; };
        actions.openUrl = [this](const std::string& url) { opened.push_back(url); };
        view = std::make_unique<UILoadingView>(std::move(actions));
        view->ShowView();
    }
    ~UILoadingViewTest() override {
        // The view goes first, while the root it was shown in still holds its tree.
        view.reset();
        Gui::GRoot::inst().Reset();
    }
    Gui::GObject* Find(const char* path) const { return view->view()->GetChildByPath(path); }
    // Index 0 is the progress page, 1 the confirm page.
    int Page() const { return view->view()->GetController("ctrlScene")->selectedIndex(); }
    std::string Tip() const { return static_cast<Gui::GTextField*>(Find("ViewConfirm.frame.tipText"))->text(); }
    // A press and a release at the middle of the button, as the window gives them.
    void Click(const char* path) {
        const Gui::Rect r = Find(path)->GlobalRect();
        const Gui::Vec2 p = Gui::GRoot::inst().RootToWindow({r.x + r.w / 2, r.y + r.h / 2});
        for (auto type : {Host::WindowEventType::PointerDown, Host::WindowEventType::PointerUp}) {
            Host::WindowEvent e;
            // Window events count y from the opposite edge to RootToWindow's result, hence the
            // flip: with a height of 1920, a p.y of 1500 is sent as 420.
            e.type = type, e.x = p.x, e.y = static_cast<float>(Gui::GRoot::inst().windowHeight()) - p.y;
            Gui::GRoot::inst().HandleEvent(e);
        }
    }
    // The plain number is cast to the payload type, so a test can send any code, -1 included.
    void Fail(int code) {
        Engine::EventDispatcher::Global().DispatchEvent(UILoadingView::EVENT_CHECK_UPDATE_FAIL,
                                                        static_cast<UI::UpdateFailPayload>(code));
    }
    int downloads = 0, retries = 0;
    std::vector<std::string> opened;
    std::unique_ptr<UILoadingView> view;
};

// Codes 4 and 5 arm the download, the other four tried arm the whole check. Each round ends on
// page 0, so the next failure has to bring page 1 back by itself.
TEST_F(UILoadingViewTest, AFailureRetriesTheDownloadOrTheWholeCheckByItsCode) {
    ASSERT_NE(view->view(), nullptr);
    const std::pair<int, bool> cases[] = {{4, true}, {5, true}, {0, false}, {1, false}, {6, false}, {-1, false}};
    for (const auto& [code, download] : cases) {
        // Both counters start each round at zero, which lets the sum after the second click prove
        // that exactly one action ran.
        downloads = retries = 0;
        Fail(code);
        EXPECT_EQ(Page(), 1) << code;
        Click("ViewConfirm.frame.sureBtn");
        EXPECT_EQ(Page(), 0) << code;  // back to the progress page
        EXPECT_EQ(downloads, download ? 1 : 0) << code;
        EXPECT_EQ(retries, download ? 0 : 1) << code;
        Click("ViewConfirm.frame.sureBtn");  // the callback ran once and is gone
        EXPECT_EQ(downloads + retries, 1) << code;
    }
}

TEST_F(UILoadingViewTest, ASecondFailureReplacesTextAndCallbackAndCloseNeverRetries) {
    Fail(1);
    const std::string failureText = Tip();
    EXPECT_FALSE(failureText.empty());
    // The planted text shows that the second failure writes the tip again; without it an untouched
    // label would pass the check too.
    static_cast<Gui::GTextField*>(Find("ViewConfirm.frame.tipText"))->SetText("stale");
    Fail(4);  // while the confirm page is up
    EXPECT_EQ(Tip(), failureText);
    Click("ViewConfirm.frame.sureBtn");
    // Only the callback of code 4 runs. The retry armed by code 1 was replaced, not queued behind
    // it.
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(retries, 0);

    // Code 2 arms a retry, which the close button has to drop. The download count of 1 further
    // down is still the one from the earlier click.
    Fail(2);
    Click("ViewConfirm.frame.closeBtn");
    EXPECT_EQ(Page(), 0);
    Click("ViewConfirm.frame.sureBtn");  // not on the page shown: nothing reaches it
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(downloads, 1);
}

TEST_F(UILoadingViewTest, TheStoreButtonOpensTheAddressOnceAndThePageStays) {
    Engine::EventDispatcher::Global().DispatchEvent(UILoadingView::EVENT_CHECK_APP_SUCCESS,
                                                    UI::AppStorePayload{"https://store.example/quor"});
    EXPECT_EQ(Tip(), "https://store.example/quor");
    Click("ViewConfirm.frame.sureBtn");
    // The page stays up after the first click, so this one does land on the button; a single
    // recorded address therefore means the callback was spent, not that the button was out of
    // reach.
    Click("ViewConfirm.frame.sureBtn");
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/quor"});
    EXPECT_EQ(Page(), 1);
}

TEST_F(UILoadingViewTest, SizeAndProgressEventsFillTheProgressPageAndStartTheDownload) {
    auto& events = Engine::EventDispatcher::Global();
    // The size is 3,670,016 bytes; divided by 1,048,576 that is 3.5, shown with two decimals as
    // 3.50 MB.
    events.DispatchEvent(UILoadingView::EVENT_CHECK_RES_SUCCESS, UI::ResSizePayload{3 * 1024 * 1024 + 512 * 1024});
    EXPECT_NE(static_cast<Gui::GTextField*>(Find("textProgress"))->text().find("3.50 MB"), std::string::npos);
    EXPECT_EQ(downloads, 1);  // the player is not asked
    events.DispatchEvent(UILoadingView::EVENT_UPDATE_PROGRESS, Engine::DownloadProgress::Of(50, 100));
    EXPECT_DOUBLE_EQ(static_cast<Gui::GProgressBar*>(Find("progressBar"))->value(), 50.0);
    view->Dispose();  // unregistered: later events reach nothing
    // Any size event starts a download while the view listens, as the first one did, so a count
    // still at 1 shows that Dispose removed the handler.
    events.DispatchEvent(UILoadingView::EVENT_CHECK_RES_SUCCESS, UI::ResSizePayload{1});
    EXPECT_EQ(downloads, 1);
}

TEST(OpenStoreUrlTest, OnlyHttpAddressesReachTheOpenerAsOneArgument) {
    Testing::LogCapture log;
    std::vector<std::vector<std::string>> spawned;
    UI::Spawner record = [&](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return true;
    };
    // The spawner receives an argument list, not a command line, so the spaces, semicolon, dollar
    // sign and backquotes must arrive unchanged inside one element.
    const std::string hostile = "https://store.example/app?id=1;rm -rf ~ $(reboot) `id`";
    EXPECT_TRUE(UI::OpenStoreUrl(hostile, record));
    EXPECT_TRUE(UI::OpenStoreUrl("http://store.example", record));
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", hostile}));
    EXPECT_EQ(spawned[1], (std::vector<std::string>{"xdg-open", "http://store.example"}));

    // The list covers an empty address, other schemes, a leading dash that xdg-open would read as
    // an option, a scheme that merely begins like https, and the control characters newline and
    // 0x7f.
    for (const char* refused : {"", "file:///etc/passwd", "javascript:alert(1)", "--help", "ftp://x", "httpss://x",
                                "https://a\nb", "https://a\x7f"}) {
        EXPECT_FALSE(UI::OpenStoreUrl(refused, record)) << refused;
    }
    // Still the two accepted addresses: a refusal happens before the spawner is called.
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "OpenURL refused"));
    // An opener that cannot start is a failure, logged.
    EXPECT_FALSE(UI::OpenStoreUrl("https://x", [](const std::vector<std::string>&) { return false; }));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "xdg-open could not start"));
    // The program's spawner starts a real program and refuses a missing one.
    EXPECT_TRUE(UI::SpawnDetached({"true"}));
    EXPECT_FALSE(UI::SpawnDetached({"/nonexistent/quor-opener"}));
    EXPECT_FALSE(UI::SpawnDetached({}));
}

}  // namespace
