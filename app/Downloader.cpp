/*
 * Downloads one URL into a folder on a thread of its own and resumes a partial file where it can.
 * Start launches the thread, and Run asks for the length, picks the position to go on from,
 * streams the body to disk and compares the sizes. The progress and completion callbacks run on
 * that thread, not on the caller's. Destroying the object cancels the transfer and waits for the
 * thread to end.
 */
#include "app/Downloader.h"

#include "engine/EngineLogger.h"
#include "util/StringFormat.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Engine {
namespace {

std::string LastSegment(const std::string& url) {
    // The query is cut first because it may contain slashes itself: "a/b.zip?p=x/y" gives "b.zip".
    // A path that ends in a slash gives an empty name, which Run refuses.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct File {
    std::FILE* f = nullptr;
    ~File() { Close(); }
    bool Close() {
        if (!f) return true;
        // fwrite may only have filled the buffer, so a full disk can show up first at this flush.
        // Its result therefore counts as part of the write.
        const bool ok = std::fflush(f) == 0 && !std::ferror(f);
        std::fclose(f);
        f = nullptr;
        return ok;
    }
};

}  // namespace

DownloadProgress DownloadProgress::Of(std::int64_t curr, std::int64_t total) {
    // The progress is a percentage with one decimal: 1 of 3 gives 333.33, rounded to 333, and so
    // 33.3. A total of zero or less leaves it at 0.0.
    DownloadProgress p{curr, total, 0.0};
    // nearbyint rounds halves to even in the default rounding mode.
    if (total > 0) p.progress = std::nearbyint(static_cast<double>(curr) / static_cast<double>(total) * 1000.0) / 10.0;
    return p;
}

Downloader::Downloader(std::string url, std::string saveDir, ProgressFn progress, CompleteFn complete)
    : downloadUrl_(std::move(url)),
      saveDir_(std::move(saveDir)),
      progress_(std::move(progress)),
      complete_(std::move(complete)) {
    fileName_ = LastSegment(downloadUrl_);
    savePath_ = saveDir_ + "/" + fileName_;
    options.connectTimeoutMs = TIMEOUT;
    // TIMEOUT is in milliseconds, while this limit is in seconds.
    options.lowSpeedSeconds = TIMEOUT / 1000;
    options.bufferSize = static_cast<long>(kBlock);
}

Downloader::~Downloader() {
    Cancel();
    // The thread uses this object's members, so it must end before they are destroyed. Destroying
    // a joinable std::thread would also terminate the process.
    if (thread_.joinable()) thread_.join();
}

void Downloader::Start() {
    // The thread stays joinable after it has finished, so one object runs one download and later
    // calls do nothing.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        bool success = false;
        // An exception that left the thread function would terminate the process, so one thrown by
        // Run is logged and reported as a failed download.
        try {
            success = Run();
        } catch (const std::exception& e) {
            EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_, e.what());
        }
        if (complete_) complete_(success);
        // Stored after the completion callback has returned, so a reader that sees true with an
        // acquire load also sees everything the callback wrote.
        finished_.store(true, std::memory_order_release);
    });
}

bool Downloader::Run() {
    if (fileName_.empty()) {
        EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_, "no file name");
        return false;
    }
    // 1. The size, from the headers of a GET stopped before its body.
    std::int64_t announced = -1;
    Host::WebResponse probe = Host::WebRequest::Get(
        downloadUrl_, options,
        [&](long, std::int64_t length) {
            announced = length;
            return false;
        },
        {}, &cancel_);
    if (!probe.ok()) {
        EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_, probe.error);
        return false;
    }
    fileTotalLength_ = announced;
    EngineLogger::Log("fileTotalLength:" + std::to_string(fileTotalLength_));
    if (fileTotalLength_ < 0) {
        EngineLogger::LogWarningFormat("Download {0}: no length announced, reading to the end of the stream",
                                       downloadUrl_);
    }

    // 2. Resume a shorter file; a longer one, or one whose full length is unknown, starts afresh.
    std::error_code ec;
    std::int64_t position = 0;
    if (std::filesystem::exists(savePath_, ec)) {
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(savePath_, ec));
        // With 1000 bytes announced, a file of 400 resumes at 400, one of 1000 skips the body
        // altogether, and one of 1200 is removed and fetched from 0.
        if (ec || fileTotalLength_ < 0 || size > fileTotalLength_) {
            std::filesystem::remove(savePath_, ec);
        } else {
            position = size;
        }
    } else {
        std::filesystem::create_directories(saveDir_, ec);
    }

    // 3. The body from the resume position on.
    if (fileTotalLength_ < 0 || position < fileTotalLength_) {
        File file;
        // Append mode keeps the bytes already there, while "wb" empties the file.
        file.f = std::fopen(savePath_.c_str(), position > 0 ? "ab" : "wb");
        if (!file.f) {
            EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_,
                                         "cannot write " + savePath_);
            return false;
        }
        Host::WebOptions ranged = options;
        // Range offsets count from 0, so with 400 bytes on disk the first missing byte is number
        // 400.
        if (position >= 1) ranged.headers.push_back("Range: bytes=" + std::to_string(position) + "-");
        bool writeFailed = false;
        Host::WebResponse body = Host::WebRequest::Get(
            downloadUrl_, ranged,
            [&](long status, std::int64_t) {
                // A resume needs a partial answer; a whole answer starts the file again.
                if (position > 0 && status != 206) {
                    EngineLogger::LogWarningFormat("Download {0}: the server ignored the range, restarting",
                                                   downloadUrl_);
                    // freopen closes the old stream even when it fails and then returns null.
                    // Close treats a null stream as success, so writeFailed has to carry this
                    // error.
                    file.f = std::freopen(savePath_.c_str(), "wb", file.f);
                    position = 0;
                    if (!file.f) return writeFailed = true, false;
                }
                return true;
            },
            [&](const char* data, std::size_t size) {
                // Returning false stops the transfer. The flag lets the code below report a write
                // error instead of the transfer error that the stop may cause.
                if (std::fwrite(data, 1, size, file.f) != size) return writeFailed = true, false;
                position += static_cast<std::int64_t>(size);
                if (position != downloadLength_ && progress_) progress_(position, fileTotalLength_);
                downloadLength_ = position;
                return true;
            },
            &cancel_);
        // Closed before the results are judged, so that an error in the last buffered bytes is not
        // missed.
        const bool closed = file.Close();
        if (writeFailed || !closed) {
            EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_,
                                         "cannot write " + savePath_);
            return false;
        }
        if (!body.ok()) {
            EngineLogger::LogErrorFormat("文件下载异常,DownloadUrl:{0},Exception:{1}", downloadUrl_, body.error);
            // The partial file stays on disk, so a later download of the same URL can go on from
            // its size.
            return false;
        }
    }

    // 4-5. The last report, then the length check.
    const std::int64_t total = fileTotalLength_ >= 0 ? fileTotalLength_ : position;
    // If the file was already complete, no body callback has run and the progress is reported
    // here.
    if (position != downloadLength_ && progress_) progress_(position, total);
    downloadLength_ = position;
    // A stream that ends at 900 of 1000 bytes fails here. With no announced length the total is
    // the position itself, so the test holds and success rests on the body check above.
    if (position == total) {
        EngineLogger::LogFormat("文件下载完毕,DownloadUrl:{0}", downloadUrl_);
        return true;
    }
    EngineLogger::LogErrorFormat("文件下载异常,请删除缓存文件重新下载 DownloadUrl:{0}", downloadUrl_);
    return false;
}

std::unique_ptr<Downloader> DownloadUtil::Download(const std::string& url, const std::string& saveDir,
                                                   Downloader::ProgressFn progress, Downloader::CompleteFn complete) {
    auto downloader = std::make_unique<Downloader>(url, saveDir, std::move(progress), std::move(complete));
    downloader->Start();
    // The caller owns the download: letting go of the returned pointer cancels it and waits for
    // its thread.
    return downloader;
}

std::string DownloadUtil::GetBytesSizeUnit(std::int64_t size) {
    double value = static_cast<double>(size);
    std::size_t unit = 0;
    // 1536 is divided once and prints as 1.50 with the second unit. The bound on unit keeps very
    // large sizes in the last one.
    while (value >= 1024.0 && unit + 1 < std::size(SizeUnits)) {
        value /= 1024.0;
        ++unit;
    }
    return Util::Format("{0:F2} {1}", value, SizeUnits[unit]);
}

}  // namespace Engine
