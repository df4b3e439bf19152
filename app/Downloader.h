#pragma once
// The package download of the hot update: a size probe, then one GET appended to the file in blocks,
// resumed with a byte range where an earlier attempt left a shorter file. Runs on a thread of its
// own; its callbacks run there too.
#include "host/WebRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Engine {

struct DownloadProgress {
    std::int64_t curr = 0;
    std::int64_t total = 0;
    double progress = 0.0;  // percent, one decimal, halves to even; 0 when total is 0 or less

    static DownloadProgress Of(std::int64_t curr, std::int64_t total);
};

class Downloader {
public:
    using ProgressFn = std::function<void(std::int64_t curr, std::int64_t total)>;
    using CompleteFn = std::function<void(bool success)>;

    static constexpr int TIMEOUT = 30000;
    static constexpr std::size_t kBlock = 131072;

    Downloader(std::string url, std::string saveDir, ProgressFn progress, CompleteFn complete);
    // Cancels a running download and waits for its thread.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void Start();
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    const std::string& downloadUrl() const { return downloadUrl_; }
    const std::string& savePath() const { return savePath_; }
    // The announced length; -1 when the server gave none.
    std::int64_t fileTotalLength() const { return fileTotalLength_; }

    // Overrides the transfer's time-outs (tests shorten them).
    Host::WebOptions options;

private:
    bool Run();

    std::string downloadUrl_;
    std::string saveDir_;
    std::string fileName_;
    std::string savePath_;
    std::int64_t fileTotalLength_ = -1;
    std::int64_t downloadLength_ = -1;  // the last position reported
    ProgressFn progress_;
    CompleteFn complete_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class DownloadUtil {
public:
    static constexpr const char* SizeUnits[] = {"B", "KB", "MB", "GB", "TB"};

    // Makes a downloader and starts it; the caller owns it.
    static std::unique_ptr<Downloader> Download(const std::string& url, const std::string& saveDir,
                                                Downloader::ProgressFn progress, Downloader::CompleteFn complete);
    // "1023.00 B", "1.00 KB", ... up to "TB".
    static std::string GetBytesSizeUnit(std::int64_t size);
};

}  // namespace Engine
