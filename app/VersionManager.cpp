/*
 * Keeps the installed resources up to date. Init repairs a half-done install and reads the local
 * versions; CheckUpdate then runs CheckRoutine, which asks the server step by step and leaves the
 * package's address, size and digest in members. DownloadResPkg works from those members, and its
 * thread reports back through the main-thread caller. OnDownloadComplete verifies the package,
 * builds a complete folder beside the current one and swaps the two by renaming. generation_ ties
 * routines and posted calls to one initialised instance, so late ones are ignored. File lookups
 * prefer the installed folder to the packaged files.
 */
#include "app/VersionManager.h"

#include "app/SDKManager.h"
#include "config/ConfigDataGroupBase.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/MainThreadCaller.h"
#include "engine/Utils.h"
#include "host/Application.h"
#include "host/Behaviour.h"
#include "host/DurableFile.h"
#include "host/Files.h"
#include "host/Routine.h"
#include "host/Sha256.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// The download's latest position, written by its thread and read on the main thread.
std::atomic<std::int64_t> g_progressCurr{0};
std::atomic<std::int64_t> g_progressTotal{0};

// Empty fields are kept, so the result has one entry more than there are commas: "" gives one
// field and "1.2,7," gives three. Callers rely on this when they demand exactly two.
std::vector<std::string> SplitCommas(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Also strips the line ending that a text file or response may carry; text of nothing but blanks
// becomes empty.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The whole trimmed text must be a number: " 12\n" gives 12, while "12a", "+5", an empty text and
// a value too large for long long give nothing.
std::optional<long long> ParseInteger(std::string_view text) {
    const std::string t = Trim(text);
    long long value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return value;
}

// "?t=" and the local time as whole seconds since 1970-01-01 00:00.
std::string TimeQuery() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The query changes with every second, so an HTTP cache keyed by the full address does not
    // answer with an older file. At UTC+8 the offset adds 28800 seconds.
    return "?t=" + std::to_string(static_cast<long long>(now) + local.tm_gmtoff);
}

// A name that stays inside the folder it is joined to.
bool IsPlainFileName(std::string_view name) {
    // "pkg_1.zip" passes; "..", "a/b", "a\b" and "C:x" do not. A NUL is refused because C
    // interfaces would cut the name there.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Accepts lower case only, so text from outside goes through Lower first.
bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Only A to F are changed, which is enough for a digest; other capitals stay and are then refused
// by IsSha256Hex.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void Dispatch(int id) { EventDispatcher::Global().DispatchEvent(id); }

// Files of `from` into `to`, keeping relative paths: hard links where the file system allows, copies
// otherwise. Skips the top-level "Update.ver", which the install writes last.
bool LinkTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::create_directories(to, ec);
    // A missing source is no error: on a first install the new folder simply starts empty.
    if (ec || !fs::exists(from)) return !ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), from, ec);
        if (ec) return false;
        // rel is the whole relative path, so a file "sub/Update.ver" is still taken over. Copying
        // the top-level one would mark the new folder as whole before it is.
        if (rel == "Update.ver") continue;
        const fs::path target = to / rel;
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (it->is_regular_file(ec)) {
            fs::create_directories(target.parent_path(), ec);
            if (!ec) fs::create_hard_link(it->path(), target, ec);
            if (ec) {
                // The link's error is dropped because the copy decides; if the target's folder
                // could not be made, the copy fails and reports it.
                ec.clear();
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            }
        }
        if (ec) return false;
    }
    return !ec;
}

// Moves every staged file over `to`, replacing (never writing into, since it may be a link to the
// old version's file) what is there. Skips the top-level "Update.ver".
bool MoveTree(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // The files are listed first, since renaming entries away during the walk would leave it
    // unspecified what the iterator still visits.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
        if (ec) return false;
    }
    if (ec) return false;
    for (const fs::path& file : files) {
        const fs::path rel = fs::relative(file, from, ec);
        if (ec) return false;
        // A package's own "Update.ver" is ignored; BuildNewVersionFolder writes the version
        // itself.
        if (rel == "Update.ver") continue;
        const fs::path target = to / rel;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return false;
        // This removes only the name in the new folder, so an old version's file linked to it
        // keeps its content. The error is overwritten by that of the rename, which decides.
        fs::remove(target, ec);
        fs::rename(file, target, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace

const char* VersionManager::ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::NetError: return "NetError";
        case ErrorCode::MaxResVersion: return "MaxResVersion";
        case ErrorCode::ResVersion: return "ResVersion";
        case ErrorCode::DownloadInfo: return "DownloadInfo";
        case ErrorCode::DownloadFail: return "DownloadFail";
        case ErrorCode::UncompressFail: return "UncompressFail";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

void VersionManager::Init() {
    // The counter outlives the instance and its first value is 1, so no two initialisations share
    // a generation and 0 can stand for a disposed manager.
    static std::uint64_t generations = 0;
    generation_ = ++generations;
    const std::string& persistent = Host::Application::persistentDataPath();
    // Without a persistent folder both paths stay empty, and the functions that recover, delete or
    // download test for that before they touch the disk.
    persistentDataVersionPath_ = persistent.empty() ? std::string() : persistent + STR_VERSION_DIR;
    persistentDataUpdatePath_ = persistent.empty() ? std::string() : persistent + STR_UPDATE_DIR;
    EngineLogger::LogFormat("Version persistentDataVersionPath:{0}", persistentDataVersionPath_);
    // WEB_GET_TIMEOUT is in seconds and Downloader::TIMEOUT in milliseconds, hence the
    // multiplication here and the division below.
    webOptions.totalTimeoutMs = WEB_GET_TIMEOUT * 1000;
    webOptions.connectTimeoutMs = WEB_GET_TIMEOUT * 1000;
    downloadOptions.connectTimeoutMs = Downloader::TIMEOUT;
    downloadOptions.lowSpeedSeconds = Downloader::TIMEOUT / 1000;
    // Must come before the local files are read: recovery may move the folder that holds
    // "Update.ver" into place.
    RecoverInterruptedInstall();
    ReadLocalFiles();
}

// Stops the routine before dropping the job it waits on. Generation 0 is never handed out by Init,
// so calls still queued by the download thread match nothing.
void VersionManager::Dispose() {
    if (checkRoutine_ && host_) host_->StopRoutine(checkRoutine_);
    checkRoutine_ = 0;
    job_.reset();
    downloader_.reset();
    generation_ = 0;
    Util::TSingleton<VersionManager>::Dispose();
}

void VersionManager::ReadLocalFiles() {
    // The channel file comes with the program only, so that no update can redirect later updates.
    std::optional<std::string> channel;
    if (SDKManager::Instance) channel = SDKManager::Instance->LoadBytes("Channel.ver");
    if (channel) {
        // Parsing without exceptions turns malformed text into a value that is no object, so
        // Channel and cdnUrl keep what they had. The same holds for a field that is missing or no
        // string.
        const nlohmann::json json = nlohmann::json::parse(*channel, nullptr, false);
        if (json.is_object()) {
            if (auto it = json.find("channel"); it != json.end() && it->is_string()) Channel = it->get<std::string>();
            if (auto it = json.find("cdnUrl"); it != json.end() && it->is_string()) cdnUrl = it->get<std::string>();
        }
    }
    // Unlike the channel, this is read from the installed folder first, so an installed update
    // overrides the packaged version. A malformed file leaves both versions unchanged.
    if (std::optional<std::string> update = ReadFileAllBytes("Update.ver")) {
        if (auto versions = ParseUpdateVer(*update)) std::tie(appVersion, resVersion) = *versions;
    }
}

// Settles what a stopped install left behind. If the stop came before the swap, the current folder
// exists and the new one is discarded. Between the two renames only ".old" and a whole ".new"
// exist, and the new one takes the place. If the new one is not whole, the old one goes back.
void VersionManager::RecoverInterruptedInstall() {
    if (persistentDataVersionPath_.empty()) return;
    const fs::path current = persistentDataVersionPath_;
    const fs::path next = persistentDataVersionPath_ + ".new";
    const fs::path old = persistentDataVersionPath_ + ".old";
    std::error_code ec;
    if (fs::exists(next, ec)) {
        // A new folder is whole once its "Update.ver" exists (written last).
        if (!fs::exists(current, ec) && fs::exists(next / "Update.ver", ec)) {
            fs::rename(next, current, ec);
            EngineLogger::LogWarning("Version: finished an install that was interrupted");
        } else {
            fs::remove_all(next, ec);
        }
    }
    if (fs::exists(old, ec)) {
        // Tested again because the step above may just have put the new folder in place; the old
        // one is then no longer needed.
        if (!fs::exists(current, ec)) {
            fs::rename(old, current, ec);
            EngineLogger::LogWarning("Version: undid an install that was interrupted");
        } else {
            fs::remove_all(old, ec);
        }
    }
    // Unpacked files are never reused; an install unpacks the package again.
    fs::remove_all(persistentDataVersionPath_ + ".staging", ec);
}

// Run at the start of each check. Emptying packetUrl also makes DownloadResPkg refuse until a
// check has found a package again; the local versions are not touched.
void VersionManager::ClearRemoteState() {
    remoteAppVersion.clear();
    remoteStoreUrl.clear();
    remoteAppResUrl.clear();
    remoteResVersion = 0;
    downloadInfoName.clear();
    packetName.clear();
    packetSize = 0;
    packetSha256.clear();
    packetUrl.clear();
}

// "1.2,7" gives 1.2 and 7. A second field that is no number, negative or beyond int counts as 0,
// while a wrong number of fields gives nothing.
std::optional<std::pair<std::string, int>> VersionManager::ParseUpdateVer(std::string_view text) {
    const std::vector<std::string> fields = SplitCommas(text);
    if (fields.size() != 2) return std::nullopt;
    const long long res = ParseInteger(fields[1]).value_or(0);
    return std::pair<std::string, int>(Trim(fields[0]), res < 0 || res > INT32_MAX ? 0 : static_cast<int>(res));
}

// Stricter than ParseUpdateVer: a bad number is refused, because read as 0 it would look up to
// date to a client whose resVersion is 0.
std::optional<int> VersionManager::ParseMaxResVersion(std::string_view text) {
    const std::vector<std::string> fields = SplitCommas(text);
    const std::optional<long long> remote = fields.size() == 2 ? ParseInteger(fields[1]) : std::nullopt;
    if (!remote || *remote < 0 || *remote > INT32_MAX) return std::nullopt;
    return static_cast<int>(*remote);
}

std::optional<std::string> VersionManager::ParseResourceList(std::string_view xml, int version) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const std::string ours = std::to_string(version);
    // A missing element gives pugixml's null node, which has no children, so the loop is skipped
    // and the result is empty.
    for (pugi::xml_node entry : doc.document_element().child("AppName").children()) {
        // Ids are compared as text: for version 7 an entry "07" does not match. The first match
        // decides, even when its name is then refused.
        if (entry.type() != pugi::node_element || ours != entry.attribute("id").value()) continue;
        const std::string name = entry.attribute("downinfo").value();
        if (IsPlainFileName(name)) return name;
        EngineLogger::LogErrorFormat("Version: bad downinfo {0}", name);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<VersionManager::PackageInfo> VersionManager::ParseDownloadInfo(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const pugi::xml_node mode = doc.document_element().child("mode");
    if (!mode) return std::nullopt;
    PackageInfo info;
    // pugixml reads a missing attribute as an empty string, so absent and malformed fields fail
    // the same test below.
    info.name = mode.attribute("packetname").value();
    const std::optional<long long> size = ParseInteger(mode.attribute("packetsize").value());
    // Lower-cased because OnDownloadComplete compares digests as plain strings.
    info.sha256 = Lower(mode.attribute("sha256").value());
    if (!IsPlainFileName(info.name) || !size || *size <= 0 || !IsSha256Hex(info.sha256)) {
        EngineLogger::LogError(
            "Version: the download description needs a plain packetname, a positive packetsize "
            "and a sha256");
        return std::nullopt;
    }
    info.size = *size;
    return info;
}

// Gives 1 when remote is newer, -1 when it is older. Parts compare as numbers, so "1.10" is newer
// than "1.9"; missing parts count as 0, so "1.2" equals "1.2.0". A part that is no number is also
// 0.
int VersionManager::CompareVersion(std::string_view remote, std::string_view local) {
    if (remote == local) return 0;
    const std::vector<std::string> r = [&] {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto dot = remote.find('.', start);
            // At the last part dot is npos, which as a length means the rest of the text.
            parts.emplace_back(remote.substr(start, dot == std::string_view::npos ? dot : dot - start));
            if (dot == std::string_view::npos) return parts;
            start = dot + 1;
        }
    }();
    std::vector<std::string> l;
    for (std::size_t start = 0;;) {
        const auto dot = local.find('.', start);
        l.emplace_back(local.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (std::size_t i = 0; i < std::max(r.size(), l.size()); ++i) {
        const long long a = i < r.size() ? ParseInteger(r[i]).value_or(0) : 0;
        const long long b = i < l.size() ? ParseInteger(l[i]).value_or(0) : 0;
        if (a != b) return a > b ? 1 : -1;
    }
    return 0;
}

// A null host keeps the one given earlier, which is how RetryCheckUpdate gets here. One check runs
// at a time.
void VersionManager::CheckUpdate(Host::Behaviour* host) {
    if (host) host_ = host;
    if (checkRoutine_) {
        EngineLogger::LogWarning("Version CheckUpdate: a check is already running");
        return;
    }
    if (!host_) {
        EngineLogger::LogError("Version CheckUpdate: no host to run the check on");
        return;
    }
    // The routine's first step runs inside StartRoutine and may end the check there.
    checkRoutine_ = 1;
    const std::uint64_t id = host_->StartRoutine(CheckRoutine(generation_));
    // The marker 1 is still there only if the check goes on. Had it ended in its first step, as it
    // does with an empty appVersion, storing the id would make later calls believe that a check is
    // running.
    if (checkRoutine_ == 1) checkRoutine_ = id;
}

// Does nothing until a CheckUpdate has supplied a host.
void VersionManager::RetryCheckUpdate() {
    if (host_) CheckUpdate(nullptr);
}

// Walks through the server's files in order and ends with one event through finish. After each
// wait the generation is compared first: if the manager was disposed or initialised again
// meanwhile, the routine leaves without an event and without using the response.
Host::Routine VersionManager::CheckRoutine(std::uint64_t generation) {
    ClearRemoteState();
    // Ends the check: nothing more runs on this routine after the event.
    auto finish = [this](auto&& event) {
        // Cleared before the event, so a handler may start a new check at once without being
        // turned away. The response is gone by then, so events must carry values already stored.
        checkRoutine_ = 0;
        job_.reset();
        event();
    };
    // One GET; false (after 302 NetError) when it fails.
    auto request = [this](const std::string& url) {
        // Replaces the previous job, so its body has to be read before the next request. The wait
        // also ends when job_ is null, which failed() then counts as cancelled.
        job_ = std::make_unique<Host::WebJob>(url, webOptions);
        return Host::Until{[this] { return !job_ || job_->Done(); }};
    };
    auto failed = [this] {
        if (job_ && job_->Response().ok()) return false;
        EngineLogger::LogErrorFormat("Version request failed: {0}", job_ ? job_->Response().error : "cancelled");
        return true;
    };
    auto succeed = [] {
        EngineLogger::Log("Version OnUpdateSuccess");
        Dispatch(EventDefine::STR_UPDATE_SUCCESS);
    };

    // 1. Without a local version there is nothing to compare.
    if (appVersion.empty()) co_return finish(succeed);

    // 2. The application.
    if (!cdnUrl.empty()) {
        co_await request(cdnUrl + "/MaxAppVersion.txt" + TimeQuery());
        if (generation != generation_) co_return;
        if (failed()) co_return finish([this] { Fail(ErrorCode::NetError); });
        const std::vector<std::string> fields = SplitCommas(job_->Body());
        // A malformed answer is not a failure; the application step is skipped and the check moves
        // on to the resources.
        if (fields.size() == 2) {
            remoteAppVersion = Trim(fields[0]);
            remoteStoreUrl = Trim(fields[1]);
        }
        if (!remoteAppVersion.empty()) {
            const int order = CompareVersion(remoteAppVersion, appVersion);
            if (order > 0) {
                co_return finish([this] {
                    EngineLogger::LogFormat("Version OnCheckUpdateAppSuccess url:{0}", remoteStoreUrl);
                    EventDispatcher::Global().DispatchEvent<std::string>(EventDefine::STR_CHECK_UPDATE_APP_SUCCESS,
                                                                         remoteStoreUrl);
                    // With the installed folder gone, file lookups fall back to the packaged
                    // files.
                    DeleteVersionFolder();
                });
            }
            // A local application newer than the published one counts as up to date, and its
            // resources are not checked.
            if (order < 0) co_return finish(succeed);
        }
    }

    // 3. The newest resource version for this application version.
    if (cdnUrl.empty()) co_return finish(succeed);
    remoteAppResUrl = cdnUrl + "/" + appVersion;
    EngineLogger::LogFormat("Version CheckResVersion remoteAppResUrl:{0}", remoteAppResUrl);
    co_await request(remoteAppResUrl + "/MaxResVersion.txt" + TimeQuery());
    if (generation != generation_) co_return;
    if (failed()) co_return finish([this] { Fail(ErrorCode::NetError); });
    {
        const std::optional<int> remote = ParseMaxResVersion(job_->Body());
        if (!remote) co_return finish([this] { Fail(ErrorCode::MaxResVersion); });
        remoteResVersion = *remote;
    }

    // 4. The resource list: which description updates from our version.
    EngineLogger::LogFormat("Version remoteResVersion:{0},resVersion:{1}", remoteResVersion, resVersion);
    // Equality alone ends the check here; a lower remote number is followed just like a higher
    // one.
    if (remoteResVersion == resVersion) co_return finish(succeed);
    const std::string versionDir = remoteAppResUrl + "/" + std::to_string(remoteResVersion);
    // With remote version 7 this asks for "/7/ResVersion7.xml" below the application's address.
    // The entry is then chosen by our own version, so going from 5 to 7 uses the entry with id 5.
    co_await request(versionDir + "/ResVersion" + std::to_string(remoteResVersion) + ".xml");
    if (generation != generation_) co_return;
    if (failed()) co_return finish([this] { Fail(ErrorCode::NetError); });
    if (auto info = ParseResourceList(job_->Body(), resVersion)) {
        downloadInfoName = *info;
    } else {
        co_return finish([this] { Fail(ErrorCode::ResVersion); });
    }

    // 5. The download description: the package's name, size and digest.
    const std::string infoUrl = versionDir + "/" + downloadInfoName;
    EngineLogger::LogFormat("Version download pkg url:{0}", infoUrl);
    co_await request(infoUrl);
    if (generation != generation_) co_return;
    if (failed()) co_return finish([this] { Fail(ErrorCode::NetError); });
    if (auto package = ParseDownloadInfo(job_->Body())) {
        packetName = package->name;
        packetSize = package->size;
        packetSha256 = package->sha256;
        packetUrl = versionDir + "/" + packetName;
    } else {
        co_return finish([this] { Fail(ErrorCode::DownloadInfo); });
    }
    // The check only announces the package; the download waits for DownloadResPkg, which a handler
    // of this event may call.
    co_return finish([this] {
        EngineLogger::LogFormat("Version OnCheckUpdateResSuccess size:{0}", packetSize);
        EventDispatcher::Global().DispatchEvent<std::int64_t>(EventDefine::STR_CHECK_UPDATE_RES_SUCCESS, packetSize);
    });
}

// Leaves the remote state alone, so after DownloadFail or UncompressFail the same package can be
// requested again without a new check.
void VersionManager::Fail(ErrorCode code) {
    EngineLogger::LogErrorFormat("Version OnCheckUpdateFail:{0}", ErrorCodeName(code));
    EventDispatcher::Global().DispatchEvent<ErrorCode>(EventDefine::STR_CHECK_UPDATE_FAIL, code);
}

void VersionManager::DownloadResPkg() {
    if (Downloading()) {
        EngineLogger::LogWarning("Version DownloadResPkg: a download is already running");
        return;
    }
    // packetUrl is empty until a check has got through its last step, and again while a new check
    // runs.
    if (packetUrl.empty() || persistentDataUpdatePath_.empty()) {
        EngineLogger::LogError("Version DownloadResPkg: no package to download");
        return;
    }
    // Each remote version downloads into a folder of its own, so a partial file of another version is
    // never resumed into this one; those are dropped.
    const std::string saveDir = persistentDataUpdatePath_ + "/" + std::to_string(remoteResVersion);
    std::error_code ec;
    if (fs::exists(persistentDataUpdatePath_, ec)) {
        for (const auto& entry : fs::directory_iterator(persistentDataUpdatePath_, ec)) {
            if (entry.path().filename() != std::to_string(remoteResVersion)) fs::remove_all(entry.path(), ec);
        }
    }
    // Reset so that progress read before the first report does not show the previous download.
    g_progressCurr = 0;
    g_progressTotal = 0;
    const std::uint64_t generation = generation_;
    // The callbacks run on the download's thread and capture only the generation, not this, so a
    // report arriving after Dispose touches no dead object.
    downloader_ = std::make_unique<Downloader>(
        packetUrl, saveDir,
        [generation](std::int64_t curr, std::int64_t total) { PostProgress(generation, curr, total); },
        [generation](bool success) { PostComplete(generation, success); });
    downloader_->options = downloadOptions;
    downloader_->Start();
}

// The posted call carries only the generation and reads the counters when it runs, so a delayed
// one shows the newest position. The instance is checked on the main thread.
void VersionManager::PostProgress(std::uint64_t generation, std::int64_t curr, std::int64_t total) {
    g_progressCurr = curr;
    g_progressTotal = total;
    GameInstance::MainCaller().Call(Act<std::uint64_t>(+[](std::uint64_t g) {
                                        if (!HasInstance() || Instance()->generation_ != g) return;
                                        EventDispatcher::Global().DispatchEvent<DownloadProgress>(
                                            EventDefine::STR_CHECK_DOWNLOAD_PROGRESS,
                                            DownloadProgress::Of(g_progressCurr.load(), g_progressTotal.load()));
                                    }),
                                    generation);
}

// The call takes a single argument, so the result travels in the lowest bit: generation 3 with
// success is posted as 7, and 7 >> 1 gives 3 with bit 1 set.
void VersionManager::PostComplete(std::uint64_t generation, bool success) {
    GameInstance::MainCaller().Call(Act<std::uint64_t>(+[](std::uint64_t packed) {
                                        const std::uint64_t g = packed >> 1;
                                        if (!HasInstance() || Instance()->generation_ != g) return;
                                        Instance()->OnDownloadComplete((packed & 1) != 0);
                                    }),
                                    (generation << 1) | (success ? 1u : 0u));
}

void VersionManager::OnDownloadComplete(bool success) {
    std::string saved;
    // The path is copied out before the downloader that owns it is destroyed.
    if (downloader_) saved = downloader_->savePath();
    downloader_.reset();
    EngineLogger::LogFormat("Version Download complete,success:{0}", success);
    if (!success) return Fail(ErrorCode::DownloadFail);
    // The package must be the one its description names; a wrong one is dropped so a retry fetches it anew.
    std::error_code ec;
    // ec must survive until the test below, because on failure file_size returns a value that
    // means nothing.
    const auto size = static_cast<std::int64_t>(fs::file_size(saved, ec));
    const std::optional<std::string> sha = Host::Sha256HexOfFile(saved);
    if (ec || size != packetSize || !sha || *sha != packetSha256) {
        EngineLogger::LogErrorFormat("Version: package {0} has {1} bytes and digest {2}; expected {3} and {4}", saved,
                                     ec ? -1 : size, sha.value_or("?"), packetSize, packetSha256);
        fs::remove(saved, ec);
        return Fail(ErrorCode::DownloadFail);
    }
    // Set for the length of the install; each way out from here has to clear it.
    installing_ = true;
    const std::string staging = persistentDataVersionPath_ + ".staging";
    const std::string next = persistentDataVersionPath_ + ".new";
    fs::create_directories(persistentDataVersionPath_, ec);
    // Leftovers from an earlier unpacking would otherwise be moved into the new version.
    fs::remove_all(staging, ec);
    const int result = Utils::TOOLUnCompress(saved, staging);
    EngineLogger::LogFormat("Version  UncompressZip:{0},Result:{1}", saved, result);
    if (result < 0 || !BuildNewVersionFolder(staging, next)) {
        fs::remove_all(staging, ec);
        fs::remove_all(next, ec);
        installing_ = false;
        return Fail(ErrorCode::UncompressFail);
    }
    // The swap: after a crash between the renames, Init finds the whole new folder and finishes it.
    const std::string old = persistentDataVersionPath_ + ".old";
    // A directory cannot be renamed over one that holds files, so an old backup has to go first.
    fs::remove_all(old, ec);
    fs::rename(persistentDataVersionPath_, old, ec);
    // Only this rename's error is examined. If the first one failed and the current folder holds
    // files, this one fails as well.
    fs::rename(next, persistentDataVersionPath_, ec);
    if (ec) {
        EngineLogger::LogErrorFormat("Version: cannot move the new version into place: {0}", ec.message());
        // Puts the folders in order as Init would, so a usable version is in place again where the
        // file system allows it.
        RecoverInterruptedInstall();
        installing_ = false;
        return Fail(ErrorCode::UncompressFail);
    }
    fs::remove_all(old, ec);
    fs::remove_all(staging, ec);
    installing_ = false;
    // Takes resVersion from the new "Update.ver", so the next check compares against what was just
    // installed.
    ReadLocalFiles();
    // Rows read before the install (the loading view's texts) are read again from the new files.
    ConfigDataGroupBase::DisposeAll();
    EngineLogger::Log("Version OnUpdateSuccess");
    Dispatch(EventDefine::STR_UPDATE_SUCCESS);
    DeleteUpdateFolder();
}

// Layers the staged files over the old version, so files the package does not mention carry on.
// The order matters: MoveTree has to replace what LinkTree put there.
bool VersionManager::BuildNewVersionFolder(const std::string& staging, const std::string& next) {
    std::error_code ec;
    fs::remove_all(next, ec);
    if (!LinkTree(persistentDataVersionPath_, next, ec) || !MoveTree(staging, next, ec)) {
        EngineLogger::LogErrorFormat("Version: cannot build the new version: {0}", ec.message());
        return false;
    }
    // Written last: it marks the folder whole, and it names the version just installed.
    std::string error;
    // The form ParseUpdateVer reads, such as "1.2,7". The application version stays the local one.
    const std::string text = appVersion + "," + std::to_string(remoteResVersion);
    if (!Host::ReplaceFileDurably(next + "/Update.ver", text, error)) {
        EngineLogger::LogErrorFormat("Version: cannot write Update.ver: {0}", error);
        return false;
    }
    return true;
}

// A folder that does not exist is no error. resVersion in memory keeps its value until the local
// files are read again.
void VersionManager::DeleteVersionFolder() {
    if (persistentDataVersionPath_.empty()) return;
    std::error_code ec;
    fs::remove_all(persistentDataVersionPath_, ec);
    if (ec) EngineLogger::LogErrorFormat("DeleteVersionFile Exception:{0}", ec.message());
}

// Removes the downloads of all versions, partial ones included.
void VersionManager::DeleteUpdateFolder() {
    if (persistentDataUpdatePath_.empty()) return;
    std::error_code ec;
    fs::remove_all(persistentDataUpdatePath_, ec);
    if (ec) EngineLogger::LogErrorFormat("DeleteDownloadZip Exception:{0}", ec.message());
}

// An installed file hides the packaged one of the same path. Paths that could leave the folder are
// refused before they are joined.
std::optional<std::string> VersionManager::ReadFileAllBytes(std::string_view path) const {
    if (!Host::IsSafeRelativePath(path)) return std::nullopt;
    if (!persistentDataVersionPath_.empty()) {
        if (auto installed = Host::ReadAllBytes(fs::path(persistentDataVersionPath_) / path)) return installed;
    }
    if (!SDKManager::Instance) return std::nullopt;
    return SDKManager::Instance->LoadBytes(path);
}

// fullPath is written only when the answer is true. The installed file is looked up on disk,
// whereas the packaged path is only composed, so its presence is not established here.
bool VersionManager::IsResFileExist(std::string_view path, std::string& fullPath, bool allowPackaged) const {
    if (!Host::IsSafeRelativePath(path)) return false;
    if (!persistentDataVersionPath_.empty()) {
        std::string installed = persistentDataVersionPath_ + "/";
        installed += path;
        std::error_code ec;
        if (fs::exists(installed, ec)) {
            fullPath = std::move(installed);
            return true;
        }
    }
    if (!allowPackaged) return false;
    fullPath = Host::Application::streamingAssetsPath() + "/";
    fullPath += path;
    return true;
}

}  // namespace Engine
