#pragma once
// The hot update: at every start a check against the download server for a newer application or
// resource package, the package's download and its installation under the persistent "Version"
// folder; and the view of the resource files that follows from it: an installed copy wins over the
// packaged copy. Reports through the global events 301 to 305, on the main thread. Main thread only.
//
// The install never leaves a mixed version: the package is checked (size and SHA-256 from its
// description), unpacked into a staging folder, a complete new "Version" folder is built beside the
// current one (its "Update.ver" written last) and swapped in by renames; `Init` finishes or undoes a
// swap that a crash interrupted, so a start always sees the old version or the new one, whole.
#include "app/Downloader.h"
#include "host/Object.h"
#include "host/Routine.h"
#include "host/WebRequest.h"
#include "util/TSingleton.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Host {
class Behaviour;
}

namespace Engine {

class VersionManager : public Util::TSingleton<VersionManager> {
public:
    enum class ErrorCode {
        NetError = 0,
        MaxResVersion = 1,
        ResVersion = 2,
        DownloadInfo = 3,
        DownloadFail = 4,
        UncompressFail = 5
    };
    static const char* ErrorCodeName(ErrorCode code);

    static constexpr const char* STR_VERSION_DIR = "/Version";
    static constexpr const char* STR_UPDATE_DIR = "/Update";
    static constexpr int WEB_GET_TIMEOUT = 30;  // seconds, each version request

    void Init() override;
    // Cancels the running check and download and waits for their threads.
    void Dispose() override;

    // Runs the check as a routine on `host`. One check at a time: a call while one runs is logged and
    // ignored. Each check starts from a clear remote state and ends at its first failure (302).
    void CheckUpdate(Host::Behaviour* host);
    void RetryCheckUpdate();
    // Downloads and installs the package the last check found. One at a time; without a package to
    // download, logged and nothing happens.
    void DownloadResPkg();
    bool Checking() const { return checkRoutine_ != 0; }
    bool Downloading() const { return static_cast<bool>(downloader_) || installing_; }

    // The readers of the check's texts; each refuses what does not fit (fuzzed).
    struct PackageInfo {
        std::string name;  // a plain file name
        std::int64_t size = 0;
        std::string sha256;  // 64 lower-case hex digits
    };
    // "Update.ver": exactly two comma-separated fields, the second an integer (0 when not one).
    static std::optional<std::pair<std::string, int>> ParseUpdateVer(std::string_view text);
    // "MaxResVersion.txt": exactly two fields, the second a resource version.
    static std::optional<int> ParseMaxResVersion(std::string_view text);
    // The resource list: the "downinfo" of the first entry under "AppName" whose "id" is `resVersion`,
    // when it is a plain file name.
    static std::optional<std::string> ParseResourceList(std::string_view xml, int resVersion);
    // The download description's "mode": a plain "packetname", a positive "packetsize", a "sha256".
    static std::optional<PackageInfo> ParseDownloadInfo(std::string_view xml);

    // Numeric, part by part; missing parts count as 0 and non-numbers as 0: "1.10" is newer than "1.9",
    // "1.2" equals "1.2.0". Positive when `remote` is newer.
    static int CompareVersion(std::string_view remote, std::string_view local);

    // The whole file at `path` (relative to the resource root, as "Configs/ConfigHero.bin"):
    // the installed copy when it exists, else the packaged copy through SDKManager::LoadBytes;
    // nothing when neither gives bytes. Absolute paths and ".." parts give nothing. Logs nothing.
    std::optional<std::string> ReadFileAllBytes(std::string_view path) const;

    // The full path of a resource file: persistent "Version" folder + "/" + path when that file
    // exists; otherwise, with `allowPackaged`, the packaged data folder + "/" + path whether or not
    // it exists. False, and `fullPath` untouched, otherwise and for a path that would leave its folder.
    bool IsResFileExist(std::string_view path, std::string& fullPath, bool allowPackaged) const;

    // The folder where the hot update installs files: persistent data folder + "/Version".
    const std::string& persistentDataVersionPath() const { return persistentDataVersionPath_; }
    const std::string& persistentDataUpdatePath() const { return persistentDataUpdatePath_; }

    // Local state ("Channel.ver", "Update.ver").
    std::string Channel;
    std::string cdnUrl;
    std::string appVersion;
    int resVersion = 0;
    // What the last check learnt.
    std::string remoteAppVersion;
    std::string remoteStoreUrl;
    std::string remoteAppResUrl;
    int remoteResVersion = 0;
    std::string downloadInfoName;
    std::string packetName;
    std::int64_t packetSize = 0;
    std::string packetSha256;
    std::string packetUrl;

    // The web requests' limits (tests shorten them).
    Host::WebOptions webOptions;
    Host::WebOptions downloadOptions;

private:
    void ReadLocalFiles();
    void RecoverInterruptedInstall();
    void ClearRemoteState();
    Host::Routine CheckRoutine(std::uint64_t generation);
    void Fail(ErrorCode code);
    void OnDownloadComplete(bool success);
    void Install();
    bool BuildNewVersionFolder(const std::string& staging, const std::string& next);
    void DeleteVersionFolder();
    void DeleteUpdateFolder();

    static void PostProgress(std::uint64_t generation, std::int64_t curr, std::int64_t total);
    static void PostComplete(std::uint64_t generation, bool success);

    std::string persistentDataVersionPath_;
    std::string persistentDataUpdatePath_;
    Host::Ref<Host::Behaviour> host_;
    std::uint64_t checkRoutine_ = 0;
    std::unique_ptr<Host::WebJob> job_;  // the version request in flight
    std::unique_ptr<Downloader> downloader_;
    bool installing_ = false;
    std::uint64_t generation_ = 0;  // tells posted completions of a disposed manager apart
};

}  // namespace Engine
