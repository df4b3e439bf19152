// The hot update against the download server of tests/peers on loopback: the version check and its
// events, the resumable download with the server's faults, the checked install, and the recovery of
// an install a crash interrupted.
#include "app/Downloader.h"
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "common/DownloadServerProcess.h"
#include "common/EngineFrame.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/MainThreadCaller.h"
#include "host/Behaviour.h"
#include "host/GameObject.h"
#include "host/Sha256.h"
#include "host/WebRequest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Engine::VersionManager;
using ErrorCode = Engine::VersionManager::ErrorCode;

// Reads in binary so no byte is translated. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders and replaces any earlier content. The stream is a temporary, so it is
// closed and flushed when the statement ends, and a manager or server that reads the file next
// sees all the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The order is 1 when the remote version is newer, -1 when it is older and 0 when they match.
// Parts compare as numbers, so 1.10 beats 1.9 although it sorts lower as text. A missing part
// counts as zero (1.2 equals 1.2.0), and so does one that is not a number (1.a equals 1.0).
TEST(VersionCompareTest, NumericPartByPart) {
    struct Case {
        const char* remote;
        const char* local;
        int order;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"1.2", "1.2.0", 0}, {"2.0", "1.9.9", 1}, {"1.0.0", "1.0.0", 0},
        {"1.a", "1.0", 0},  {"1.0.1", "1.0", 1}, {"0.9", "1", -1},    {"", "0", 0},        {"10", "9", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionManager::CompareVersion(c.remote, c.local), c.order) << c.remote << " vs " << c.local;
    }
}

// Units step by 1024, so 1023 stays in bytes and 1536 is 1.50 KB. TB is the largest unit: 1024 to
// the fifth power prints as 1024.00 TB. Progress is a percentage with one decimal: 1225 of 10000
// is 12.25 and becomes 12.2, while 1235 of 10000 is 12.35 and becomes 12.4.
TEST(DownloadUtilTest, SizesAndProgress) {
    struct Size {
        std::int64_t bytes;
        const char* text;
    };
    for (const Size& s :
         {Size{0, "0.00 B"}, Size{1023, "1023.00 B"}, Size{1024, "1.00 KB"}, Size{1536, "1.50 KB"},
          Size{1048576, "1.00 MB"}, Size{1073741824, "1.00 GB"}, Size{1125899906842624, "1024.00 TB"}}) {
        EXPECT_EQ(Engine::DownloadUtil::GetBytesSizeUnit(s.bytes), s.text) << s.bytes;
    }
    EXPECT_DOUBLE_EQ(Engine::DownloadProgress::Of(1225, 10000).progress, 12.2);  // a half goes to even
    EXPECT_DOUBLE_EQ(Engine::DownloadProgress::Of(1235, 10000).progress, 12.4);
    EXPECT_DOUBLE_EQ(Engine::DownloadProgress::Of(1, 3).progress, 33.3);
    // A total of zero or less, as when the size is unknown, reads as no progress instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ(Engine::DownloadProgress::Of(7, 0).progress, 0.0);
    EXPECT_DOUBLE_EQ(Engine::DownloadProgress::Of(7, -1).progress, 0.0);
}

TEST(WebRequestTest, HttpsAnywhereHttpOnlyToThisMachine) {
    for (const char* url : {"https://example.com/a", "http://127.0.0.1:80/x", "http://localhost/x", "http://[::1]:9/x",
                            "HTTP://127.0.0.2/x"}) {
        EXPECT_TRUE(Host::WebRequest::IsAllowedUrl(url)) << url;
    }
    for (const char* url : {"http://example.com/a", "ftp://127.0.0.1/x", "file:///etc/passwd",
                            "http://127.0.0.1.evil/x", "http://10.0.0.1/x", "", "not a url"}) {
        EXPECT_FALSE(Host::WebRequest::IsAllowedUrl(url)) << url;
    }
    // A refused request comes back as an ordinary response that is not ok; status 0 tells it apart
    // from an HTTP error sent by a server.
    const Host::WebResponse refused = Host::WebRequest::Get("http://example.com/", {}, {}, {});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.status, 0);
}

// Records the hot update's events in order: "301", "302:DownloadFail", "303:url", "304:size", and
// counts the progress events (305).
class EventLog {
public:
    // The type arguments of each Act are the payload of its event, so they have to agree with the
    // handler's parameter and with the matching call in the destructor.
    EventLog() {
        auto& d = Engine::EventDispatcher::Global();
        d.Regist(Engine::EventDefine::STR_UPDATE_SUCCESS, Act<>(this, &EventLog::OnDone));
        d.Regist(Engine::EventDefine::STR_CHECK_UPDATE_FAIL, Act<ErrorCode>(this, &EventLog::OnFail));
        d.Regist(Engine::EventDefine::STR_CHECK_UPDATE_APP_SUCCESS, Act<std::string>(this, &EventLog::OnApp));
        d.Regist(Engine::EventDefine::STR_CHECK_UPDATE_RES_SUCCESS, Act<std::int64_t>(this, &EventLog::OnRes));
        d.Regist(Engine::EventDefine::STR_CHECK_DOWNLOAD_PROGRESS,
                 Act<Engine::DownloadProgress>(this, &EventLog::OnProgress));
    }
    // The dispatcher is global and the delegates hold this object, which the tests keep on the
    // stack. Without these calls a later event would reach a destroyed log. Each delegate is
    // rebuilt from the same object and method so that it matches the registered one.
    ~EventLog() {
        auto& d = Engine::EventDispatcher::Global();
        d.UnRegist(Engine::EventDefine::STR_UPDATE_SUCCESS, Act<>(this, &EventLog::OnDone));
        d.UnRegist(Engine::EventDefine::STR_CHECK_UPDATE_FAIL, Act<ErrorCode>(this, &EventLog::OnFail));
        d.UnRegist(Engine::EventDefine::STR_CHECK_UPDATE_APP_SUCCESS, Act<std::string>(this, &EventLog::OnApp));
        d.UnRegist(Engine::EventDefine::STR_CHECK_UPDATE_RES_SUCCESS, Act<std::int64_t>(this, &EventLog::OnRes));
        d.UnRegist(Engine::EventDefine::STR_CHECK_DOWNLOAD_PROGRESS,
                   Act<Engine::DownloadProgress>(this, &EventLog::OnProgress));
    }
    std::vector<std::string> events;
    // Kept apart from events, so that progress reports, whose number varies, neither disturb the
    // exact comparisons nor count towards RunUntilEvents.
    std::vector<Engine::DownloadProgress> progress;

private:
    void OnDone() { events.push_back("301"); }
    void OnFail(ErrorCode code) { events.push_back(std::string("302:") + VersionManager::ErrorCodeName(code)); }
    void OnApp(std::string url) { events.push_back("303:" + url); }
    void OnRes(std::int64_t size) { events.push_back("304:" + std::to_string(size)); }
    void OnProgress(Engine::DownloadProgress p) { progress.push_back(p); }
};

// Gives each test its own packaged files, server folder and download server process. The usual
// order is Publish, Start, an EventLog, CheckUpdate and then DownloadResPkg, with RunUntilEvents
// after each request because the results arrive while frames are stepped.
class HotUpdateTest : public Testing::EngineFrame {
protected:
    HotUpdateTest() {
        static int counter = 0;
        // The process id keeps test programs running at the same time apart, and the counter does
        // the same for the tests within one process.
        const fs::path base =
            fs::temp_directory_path() / ("quor-hot-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        packaged = base / "packaged";
        serverRoot = base / "server";
        changes = base / "changes";
        base_ = base;
        fs::create_directories(serverRoot);
        // The streaming assets path is global to the application, so the old value is kept for the
        // destructor to put back.
        previousPackaged_ = Host::Application::streamingAssetsPath();
        Host::Application::SetStreamingAssetsPath(packaged.string());
        sdk.Init();
        host = Host::GameObject::Create("VersionHost")->AddComponent<Host::Behaviour>();
        server = std::make_unique<Testing::DownloadServerProcess>(serverRoot);
    }
    // The manager goes first, while the server and the folders it works with still exist; the
    // folders go last. HasInstance is asked first because Instance would create a manager just to
    // dispose of it. The error code overload of remove_all keeps a failed cleanup from throwing
    // out of a destructor.
    ~HotUpdateTest() override {
        if (VersionManager::HasInstance()) VersionManager::Instance()->Dispose();
        VersionManager::ReleaseDisposed();
        server.reset();
        Host::Application::SetStreamingAssetsPath(previousPackaged_);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // The packaged version files, then a fresh manager that reads them.
    VersionManager* Start(const std::string& updateVer = "1.0.0,1", bool withCdn = true) {
        // The content is the application version, a comma and the resource version, so the default
        // means application 1.0.0 with resources at 1.
        WriteFile(packaged / "Update.ver", updateVer);
        WriteFile(packaged / "Channel.ver",
                  withCdn ? "{\"channel\":\"test\",\"cdnUrl\":\"" + server->url() + "\"}" : "{\"channel\":\"test\"}");
        WriteFile(packaged / "Configs/Rows.txt", "rows of version 1");
        WriteFile(packaged / "lua/Main.lua", "-- version 1");
        // The old manager must be disposed and released before Instance is called, or the files
        // just written would not be read by a new one. Pointers from an earlier Start must not be
        // used afterwards.
        if (VersionManager::HasInstance()) VersionManager::Instance()->Dispose();
        VersionManager::ReleaseDisposed();
        VersionManager* v = VersionManager::Instance();
        v->webOptions.totalTimeoutMs = 5000;
        v->downloadOptions.connectTimeoutMs = 5000;
        // Keeps the stalled transfer short: it is given up after about two seconds, well inside
        // the 20 seconds that RunUntil waits.
        v->downloadOptions.lowSpeedSeconds = 2;
        return v;
    }

    // Resource version 2: a changed table row and a changed script, from version 1.
    void Publish(const std::string& res = "2", const std::string& from = "1") {
        // Only these two files are rewritten; anything else a test has put under changes, such as
        // art/noise.bin, is handed to the tool as well. The text carries the version number, so a
        // later read shows which version won.
        WriteFile(changes / "Configs/Rows.txt", "rows of version " + res);
        WriteFile(changes / "lua/Main.lua", "-- version " + res);
        const fs::path tool = fs::path(QUOR_BINARY_DIR) / "bin" / "quor_make_update";
        const std::string command = tool.string() + " --files " + changes.string() + " --out " + serverRoot.string() +
                                    " --app 1.0.0 --res " + res + " --from " + from + " >/dev/null";
        // A failed assertion here returns from Publish only, and the calling test goes on with
        // whatever the server folder holds.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The path under the server folder where the tool leaves the archive; the defaults give
    // 1.0.0/2/res_1_2.zip.
    fs::path Package(const std::string& res = "2", const std::string& from = "1") {
        return serverRoot / "1.0.0" / res / ("res_" + from + "_" + res + ".zip");
    }

    // Sets the server's misbehaviour from a query: mode picks the fault, match the requests it
    // applies to, after the bytes sent before it strikes and count how many answers it spoils. The
    // tests send mode=none to go back to normal answers.
    void Fault(const std::string& query) {
        const Host::WebResponse r = Host::WebRequest::Get(server->url() + "/__fault?" + query, {}, {}, {});
        ASSERT_TRUE(r.ok()) << r.error;
    }
    // Returns the server's request log as text, for tests that look for a file name or a range
    // header. The callback may get the body in several pieces, so it appends, and returning true
    // lets the transfer go on.
    std::string Requests() {
        std::string body;
        Host::WebRequest::Get(server->url() + "/__requests", {}, {}, [&](const char* d, std::size_t n) {
            body.append(d, n);
            return true;
        });
        return body;
    }

    // Frames (and the main-thread queue) until `done` holds or 20 s of real time pass.
    bool RunUntil(const std::function<bool()>& done) {
        // A steady clock is used so that a change of the system time cannot shorten or stretch the
        // wait. The condition is tested before the first step, so one that already holds returns
        // at once without running a frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop->Step();
            // Runs the work queued for the main thread. This loop is what drives the queue, so
            // without the call, results handed over from other threads would not be delivered.
            Engine::GameInstance::MainCaller().Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The count is the total since the log was made, not the number of new events: after a 304,
    // waiting for the download's result means asking for 2.
    bool RunUntilEvents(EventLog& log, std::size_t count) {
        return RunUntil([&] { return log.events.size() >= count; });
    }
    // Lets late events, if any, arrive.
    void Settle() {
        // Thirty rounds of 5 ms give stray events at least 150 ms to show up, which a check that
        // nothing more arrives needs.
        for (int i = 0; i < 30; ++i) {
            loop->Step();
            Engine::GameInstance::MainCaller().Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    fs::path Installed() const { return dataDir / "Version"; }

    fs::path packaged, serverRoot, changes;
    Engine::SDKManager sdk;
    Host::Behaviour* host = nullptr;
    std::unique_ptr<Testing::DownloadServerProcess> server;

private:
    fs::path base_;
    std::string previousPackaged_;
};

TEST_F(HotUpdateTest, NothingToCheckEndsAtOnceWith301) {
    ASSERT_GT(server->port(), 0);
    struct Case {
        const char* updateVer;
        bool cdn;
    };
    // A version file without exactly one comma, or no server address: nothing is asked.
    for (const Case& c : {Case{"1.0.0", true}, Case{"1.0.0,1,2", true}, Case{"", true}, Case{"1.0.0,1", false}}) {
        VersionManager* v = Start(c.updateVer, c.cdn);
        EventLog log;
        v->CheckUpdate(host);
        // No frame is stepped between the call and this check, so the 301 must be sent from within
        // CheckUpdate itself.
        EXPECT_EQ(log.events, std::vector<std::string>{"301"}) << c.updateVer << " cdn " << c.cdn;
        EXPECT_FALSE(v->Checking());
    }
    // A lone newline is the server's empty log: none of the four starts asked it for anything.
    EXPECT_EQ(Requests(), "\n");
}

// Each case spoils one step of the check, in the order the steps are taken: the highest resource
// version, the list of versions, then the description of the package. The expected code names the
// step that has to stop it.
TEST_F(HotUpdateTest, EachFailureEndsTheCheckWithItsCodeAlone) {
    ASSERT_GT(server->port(), 0);
    Publish();
    const fs::path v2 = serverRoot / "1.0.0" / "2";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* event;
    };
    const std::vector<Case> cases = {
        {"server error", [&] { Fault("mode=error&match=MaxResVersion"); }, "302:NetError"},
        {"three fields", [&] { WriteFile(serverRoot / "1.0.0/MaxResVersion.txt", "0,2,3"); }, "302:MaxResVersion"},
        {"not a number", [&] { WriteFile(serverRoot / "1.0.0/MaxResVersion.txt", "0,two"); }, "302:MaxResVersion"},
        {"no entry for us",
         [&] { WriteFile(v2 / "ResVersion2.xml", "<R><AppName><V id=\"7\" downinfo=\"u.xml\"/></AppName></R>"); },
         "302:ResVersion"},
        {"no AppName", [&] { WriteFile(v2 / "ResVersion2.xml", "<R/>"); }, "302:ResVersion"},
        {"unsafe downinfo",
         [&] { WriteFile(v2 / "ResVersion2.xml", "<R><AppName><V id=\"1\" downinfo=\"../u.xml\"/></AppName></R>"); },
         "302:ResVersion"},
        {"no mode", [&] { WriteFile(v2 / "update_1_2.xml", "<U/>"); }, "302:DownloadInfo"},
        {"no digest",
         [&] { WriteFile(v2 / "update_1_2.xml", "<U><mode packetname=\"p.zip\" packetsize=\"10\"/></U>"); },
         "302:DownloadInfo"},
        {"unsafe packet name",
         [&] {
             // The digest has the right length of 64 hex digits and the size is given, so the
             // packet name is the only thing left to refuse.
             WriteFile(v2 / "update_1_2.xml", "<U><mode packetname=\"../p.zip\" packetsize=\"10\" sha256=\"" +
                                                  std::string(64, 'a') + "\"/></U>");
         },
         "302:DownloadInfo"},
    };
    for (const Case& c : cases) {
        // Publishing again and clearing the fault undoes what the previous case did to the server,
        // so that a case fails for its own reason. Both must come before arrange, or they would
        // wipe out the new damage.
        Publish();
        Fault("mode=none");
        c.arrange();
        VersionManager* v = Start();
        EventLog log;
        v->CheckUpdate(host);
        ASSERT_TRUE(RunUntilEvents(log, 1)) << c.name;
        Settle();
        // The first failure ends the check: no 301 or 304 follows on stale values.
        EXPECT_EQ(log.events, std::vector<std::string>{c.event}) << c.name;
        EXPECT_FALSE(v->Checking()) << c.name;
    }
}

// The server's 1.10.0 is newer than 1.9.0 only when compared as numbers. The 303 carries the
// address after the comma, and the files installed for the older application are removed.
TEST_F(HotUpdateTest, ANewerApplicationIsAnnouncedAndDropsTheInstalledFiles) {
    ASSERT_GT(server->port(), 0);
    WriteFile(serverRoot / "MaxAppVersion.txt", "1.10.0,https://store.example/quor");
    WriteFile(Installed() / "Configs/Rows.txt", "installed");
    VersionManager* v = Start("1.9.0,1");
    EventLog log;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(log, 1));
    Settle();
    EXPECT_EQ(log.events, std::vector<std::string>{"303:https://store.example/quor"});
    EXPECT_FALSE(fs::exists(Installed()));

    // An older server application: up to date, no resource request.
    WriteFile(serverRoot / "MaxAppVersion.txt", "1.8,https://store.example/quor");
    v = Start("1.9.0,1");
    EventLog again;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(again, 1));
    EXPECT_EQ(again.events, std::vector<std::string>{"301"});
    // The log covers both checks, so neither the newer nor the older server application led to a
    // question about resources.
    EXPECT_EQ(Requests().find("MaxResVersion"), std::string::npos);
}

TEST_F(HotUpdateTest, ResourceVersion2IsDownloadedCheckedInstalledAndNotFetchedAgain) {
    ASSERT_GT(server->port(), 0);
    Publish();
    VersionManager* v = Start();
    EventLog log;
    v->CheckUpdate(host);
    v->CheckUpdate(host);  // single flight: the second is ignored
    ASSERT_TRUE(RunUntilEvents(log, 1));
    // The 304 carries the size of the package on the server, so the expected text is built from
    // the real file and not from a constant that would change with the packing.
    const auto size = fs::file_size(Package());
    ASSERT_EQ(log.events, std::vector<std::string>{"304:" + std::to_string(size)});
    EXPECT_EQ(v->remoteResVersion, 2);

    v->DownloadResPkg();
    v->DownloadResPkg();  // single flight
    ASSERT_TRUE(RunUntilEvents(log, 2));
    // Without this wait a second 301, caused by the repeated DownloadResPkg, could arrive after
    // the comparison and go unnoticed.
    Settle();
    EXPECT_EQ(log.events, (std::vector<std::string>{"304:" + std::to_string(size), "301"}));
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(log.progress.back().curr, static_cast<std::int64_t>(size));
    EXPECT_DOUBLE_EQ(log.progress.back().progress, 100.0);
    // The new files win; "Update.ver" names the new version and is read again; the download folder is gone.
    EXPECT_EQ(*v->ReadFileAllBytes("Configs/Rows.txt"), "rows of version 2");
    EXPECT_EQ(*v->ReadFileAllBytes("lua/Main.lua"), "-- version 2");
    EXPECT_EQ(ReadFile(Installed() / "Update.ver"), "1.0.0,2");
    EXPECT_EQ(v->resVersion, 2);
    EXPECT_FALSE(fs::exists(dataDir / "Update"));

    // The next start is up to date: no resource list is asked for again.
    v = Start();
    // Start has just written 1.0.0,1 to the packaged file again, so a 2 here can only come from
    // the installed Update.ver.
    EXPECT_EQ(v->resVersion, 2);
    EventLog next;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(next, 1));
    EXPECT_EQ(next.events, std::vector<std::string>{"301"});
    const std::string requests = Requests();
    // The first and last match are the same place, so the list was asked for no more than once
    // over both checks.
    EXPECT_EQ(requests.find("ResVersion2.xml"), requests.rfind("ResVersion2.xml"));
}

TEST_F(HotUpdateTest, DownloadsSurviveTheServersFaults) {
    ASSERT_GT(server->port(), 0);
    // A package large enough for many blocks, incompressible so the package is as large.
    std::mt19937 random(7);
    std::string noise(600000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(changes / "art/noise.bin", noise);
    Publish();
    const auto size = static_cast<std::int64_t>(fs::file_size(Package()));
    struct Case {
        const char* name;
        std::string fault;
        std::vector<std::string> firstTry;  // events of the first download
    };
    // Where count is 2, one spoiled answer goes to the size probe and the other to the download
    // itself, so the next attempt meets a healthy server.
    const std::vector<Case> cases = {
        {"dropped", "mode=drop&match=.zip&after=200000&count=2", {"302:DownloadFail"}},
        {"range ignored", "mode=ignorerange&match=.zip", {"302:DownloadFail"}},
        {"no length", "mode=nolength&match=.zip", {"301"}},
        {"length too long", "mode=wronglength&match=.zip&after=1000&count=2", {"302:DownloadFail"}},
        {"stalled", "mode=stall&match=.zip&after=100000&count=2", {"302:DownloadFail"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Removes both the installed version and any partial download, so each case begins at
        // resource version 1 with nothing to resume.
        fs::remove_all(dataDir, ec);
        Fault("mode=none");
        VersionManager* v = Start();
        EventLog log;
        v->CheckUpdate(host);
        ASSERT_TRUE(RunUntilEvents(log, 1)) << c.name;
        ASSERT_EQ(log.events.size(), 1u) << c.name;
        // "range ignored" needs a partial file first: a dropped attempt leaves one.
        if (std::string(c.name) == "range ignored") {
            Fault("mode=drop&match=.zip&after=200000&count=2");  // the size probe takes one
            v->DownloadResPkg();
            ASSERT_TRUE(RunUntilEvents(log, 2)) << c.name;
            EXPECT_EQ(log.events.back(), "302:DownloadFail");
            // Takes the preparatory failure out again, leaving only the 304. The wait for two
            // events below would otherwise be satisfied before the faulted download had finished.
            log.events.pop_back();
        }
        Fault(c.fault);
        v->DownloadResPkg();
        ASSERT_TRUE(RunUntilEvents(log, 2)) << c.name;
        if (c.firstTry[0] != "301") {
            // Retried until it lands; a resume reuses the bytes already there.
            for (int attempt = 0; attempt < 4 && log.events.back() != "301"; ++attempt) {
                const std::size_t before = log.events.size();
                v->DownloadResPkg();
                ASSERT_TRUE(RunUntilEvents(log, before + 1)) << c.name;
            }
        }
        EXPECT_EQ(log.events.back(), "301") << c.name;
        EXPECT_EQ(*v->ReadFileAllBytes("art/noise.bin"), noise) << c.name;
        EXPECT_EQ(v->resVersion, 2) << c.name;
        (void)size;
    }
    // The dropped download was resumed with a range, not fetched whole again.
    EXPECT_NE(Requests().find("\"range\":\"bytes="), std::string::npos);
}

TEST_F(HotUpdateTest, TwentyDroppedConnectionsResumeToTheSameBytes) {
    ASSERT_GT(server->port(), 0);
    std::mt19937 random(20);
    std::string noise(400000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(changes / "art/noise.bin", noise);
    Publish();
    const auto size = static_cast<std::int64_t>(fs::file_size(Package()));
    VersionManager* v = Start();
    EventLog log;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(log, 1));
    // Each attempt's answer is cut after a random share of what is still missing; the size probe
    // takes the first of the two faulted answers.
    std::int64_t have = 0;
    // Partial files lie in a folder named after the target resource version, under the package's
    // own name; this is the file whose growth is measured after each drop.
    const fs::path partial = dataDir / "Update/2/res_1_2.zip";
    for (int drop = 0; drop < 20; ++drop) {
        const std::int64_t missing = size - have;
        // With a single byte missing, the smallest cut would already complete the file and the
        // attempt could not fail.
        ASSERT_GT(missing, 1) << drop;
        // At most a quarter of the rest plus one byte is sent: with 400000 bytes missing the cut
        // is between 1 and 100001. About three quarters remain even after the largest cut, so 20
        // drops still leave over a thousand bytes of such a package to fetch.
        const std::int64_t cut = std::uniform_int_distribution<std::int64_t>(1, missing / 4 + 1)(random);
        Fault("mode=drop&match=.zip&count=2&after=" + std::to_string(cut));
        v->DownloadResPkg();
        // The 304 is already in the log, so the first drop waits for 2 events and the last, with
        // drop at 19, for 21.
        ASSERT_TRUE(RunUntilEvents(log, 2 + static_cast<std::size_t>(drop))) << drop;
        ASSERT_EQ(log.events.back(), "302:DownloadFail") << drop;
        const auto now = static_cast<std::int64_t>(fs::file_size(partial));
        // The cut counts the bytes of the resumed answer, not those from the start of the package.
        // If 1000 bytes were there and 300 more arrived, the file must hold exactly 1300; starting
        // over would leave 300.
        EXPECT_EQ(now, have + cut) << drop;  // resumed where it stopped, never from zero
        have = now;
    }
    Fault("mode=none");
    v->DownloadResPkg();
    // Twenty-two is the 304, the twenty failures and the final 301.
    ASSERT_TRUE(RunUntilEvents(log, 22));
    EXPECT_EQ(log.events.back(), "301");
    EXPECT_EQ(*v->ReadFileAllBytes("art/noise.bin"), noise);  // the install checked the whole package's digest
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "302:DownloadFail"), 20);
}

TEST_F(HotUpdateTest, APartialFileLongerThanThePackageIsDroppedAndFetchedAgain) {
    ASSERT_GT(server->port(), 0);
    Publish();
    const auto size = fs::file_size(Package());
    // Left by an earlier attempt at this version, longer than the package: it cannot be a prefix.
    WriteFile(dataDir / "Update/2/res_1_2.zip", std::string(size + 100, 'x'));
    // The folder of another version must not survive either; the last check of this test sees the
    // whole Update folder gone.
    WriteFile(dataDir / "Update/1/stale.zip", "a partial file of another version");
    VersionManager* v = Start();
    EventLog log;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(log, 1));
    v->DownloadResPkg();
    ASSERT_TRUE(RunUntilEvents(log, 2));
    EXPECT_EQ(log.events.back(), "301");
    EXPECT_EQ(*v->ReadFileAllBytes("Configs/Rows.txt"), "rows of version 2");
    EXPECT_EQ(Requests().find("\"range\":\"bytes="), std::string::npos);  // fetched whole, not resumed
    EXPECT_FALSE(fs::exists(dataDir / "Update"));
}

TEST_F(HotUpdateTest, APackageThatIsNotTheOneDescribedIsRefusedAndDropped) {
    ASSERT_GT(server->port(), 0);
    Publish();
    const fs::path info = serverRoot / "1.0.0/2/update_1_2.xml";
    std::string text = ReadFile(info);
    // The 8 is the length of the attribute name with its equals sign and opening quote, so the
    // position is that of the first digit. Replacing exactly 64 characters keeps the XML well
    // formed, and only the comparison with the downloaded bytes can fail.
    const auto at = text.find("sha256=\"") + 8;
    text.replace(at, 64, std::string(64, '0'));
    WriteFile(info, text);
    VersionManager* v = Start();
    EventLog log;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(log, 1));
    v->DownloadResPkg();
    ASSERT_TRUE(RunUntilEvents(log, 2));
    EXPECT_EQ(log.events.back(), "302:DownloadFail");
    // A file of full length with the wrong digest must not stay, or the next attempt would take it
    // for a download to continue.
    EXPECT_FALSE(fs::exists(dataDir / "Update/2/res_1_2.zip"));
    // Nothing was installed, so the read falls back to the packaged file and the resource version
    // stays at 1.
    EXPECT_EQ(*v->ReadFileAllBytes("Configs/Rows.txt"), "rows of version 1");
    EXPECT_EQ(v->resVersion, 1);
}

TEST_F(HotUpdateTest, APackageWithAnUnsafeEntryInstallsNothing) {
    ASSERT_GT(server->port(), 0);
    Publish();
    // Replace the package by one whose entry climbs out of its folder, and describe it truly.
    const fs::path zip = Package();
    {
        std::string bytes = ReadFile(zip);
        const std::string good = "Configs/Rows.txt";
        // A zip archive stores each entry name twice, in the local header and in the central
        // directory, so every occurrence is replaced to keep the two in agreement. Both names are
        // 16 characters long, and the checksum of an entry covers its content and not its name.
        for (auto at = bytes.find(good); at != std::string::npos; at = bytes.find(good, at + 1)) {
            bytes.replace(at, good.size(), "../../../ows.txt");  // the same length, so the archive stays whole
        }
        WriteFile(zip, bytes);
    }
    const fs::path info = serverRoot / "1.0.0/2/update_1_2.xml";
    // Size and digest are taken from the altered archive, so the download check passes and the
    // refusal has to come from the unpacking: UncompressFail, not DownloadFail.
    WriteFile(info, "<U><mode packetname=\"res_1_2.zip\" packetsize=\"" + std::to_string(fs::file_size(zip)) +
                        "\" sha256=\"" + *Host::Sha256HexOfFile(zip.string()) + "\"/></U>");
    WriteFile(Installed() / "Configs/Rows.txt", "rows installed before");
    VersionManager* v = Start();
    EventLog log;
    v->CheckUpdate(host);
    ASSERT_TRUE(RunUntilEvents(log, 1));
    v->DownloadResPkg();
    ASSERT_TRUE(RunUntilEvents(log, 2));
    EXPECT_EQ(log.events.back(), "302:UncompressFail");
    // The earlier install is still the one being read, and the two checks below see that no
    // half-built folder stays beside it.
    EXPECT_EQ(*v->ReadFileAllBytes("Configs/Rows.txt"), "rows installed before");
    EXPECT_FALSE(fs::exists(dataDir / "Version.new"));
    EXPECT_FALSE(fs::exists(dataDir / "Version.staging"));
}

TEST_F(HotUpdateTest, AStartFinishesOrUndoesAnInterruptedInstall) {
    struct Case {
        const char* name;
        // Says which folders the interruption left: current is Version, next is Version.new and
        // old is Version.old. With nextWhole the new folder also holds Update.ver, the sign that
        // it is complete.
        bool current, next, nextWhole, old;
        const char* expect;  // what "Configs/Rows.txt" reads after the start
    };
    // A complete new folder takes the place of a missing current one. An incomplete one is
    // discarded, and either the current folder stays or the old one is moved back. An old folder
    // beside a current one is only a leftover.
    const Case cases[] = {
        {"between the renames", false, true, true, true, "new"},
        {"new folder half built", true, true, false, false, "current"},
        {"old moved, new not yet whole", false, true, false, true, "old"},
        {"old left after the swap", true, false, false, true, "current"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove_all(dataDir, ec);
        if (c.current) WriteFile(dataDir / "Version/Configs/Rows.txt", "current");
        if (c.next) WriteFile(dataDir / "Version.new/Configs/Rows.txt", "new");
        if (c.nextWhole) WriteFile(dataDir / "Version.new/Update.ver", "1.0.0,2");
        if (c.old) WriteFile(dataDir / "Version.old/Configs/Rows.txt", "old");
        // Start does the recovery by creating the manager; no check or download is needed. It also
        // writes a packaged Rows.txt with other text, so each expected word can only come from one
        // of the folders set up above.
        VersionManager* v = Start();
        // Compares the result without dereferencing it, so a file that cannot be read fails the
        // case instead of ending the test program.
        EXPECT_EQ(v->ReadFileAllBytes("Configs/Rows.txt"), std::string(c.expect)) << c.name;
        EXPECT_FALSE(fs::exists(dataDir / "Version.new")) << c.name;
        EXPECT_FALSE(fs::exists(dataDir / "Version.old")) << c.name;
    }
}

}  // namespace
