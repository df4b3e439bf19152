#pragma once
// HTTP GET over libcurl. `WebRequest::Get` blocks the calling thread (a worker's); `WebJob` runs one
// GET on a thread of its own and is polled from the main thread. Only https addresses (certificates
// checked) and http addresses of this machine's loopback are fetched; redirects are not followed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Host {

struct WebOptions {
    long connectTimeoutMs = 10000;
    // The transfer fails when fewer than `lowSpeedBytes` per second arrive for `lowSpeedSeconds`.
    long lowSpeedSeconds = 30;
    long lowSpeedBytes = 1;
    // A limit on the whole transfer; 0 for none (downloads use the low-speed limit instead).
    long totalTimeoutMs = 0;
    // Sent as they stand ("Range: bytes=100-").
    std::vector<std::string> headers;
    // The receive buffer size, so blocks reach `onData` at most this large.
    long bufferSize = 131072;
};

struct WebResponse {
    long status = 0;           // the HTTP status; 0 when no answer arrived
    std::int64_t length = -1;  // the Content-Length, -1 when the answer gave none
    std::string error;         // empty on success; the transport's or the status's text otherwise
    bool stopped = false;      // a callback asked to stop
    bool ok() const { return error.empty(); }
};

class WebRequest {
public:
    // Called once the status line and headers arrived; returning false stops the transfer (not an error).
    using HeadersFn = std::function<bool(long status, std::int64_t length)>;
    // Called with each block of the body; returning false stops the transfer (not an error).
    using DataFn = std::function<bool(const char* data, std::size_t size)>;

    // Blocks until the transfer ends, fails, is stopped by a callback or `cancel` becomes true. A
    // status of 400 or above is an error ("HTTP 404"). An address that is not allowed is an error
    // and nothing is sent.
    static WebResponse Get(const std::string& url, const WebOptions& options, const HeadersFn& onHeaders,
                           const DataFn& onData, const std::atomic<bool>* cancel = nullptr);

    // https anywhere; http only to 127.0.0.0/8, [::1] or "localhost".
    static bool IsAllowedUrl(const std::string& url);
};

// One GET of a small text on a thread of its own. Done() from the owner's thread; the body and the
// response are read once it is done. The destructor cancels and joins.
class WebJob {
public:
    WebJob(std::string url, WebOptions options);
    ~WebJob();
    WebJob(const WebJob&) = delete;
    WebJob& operator=(const WebJob&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    const WebResponse& Response() const { return response_; }
    const std::string& Body() const { return body_; }

    // Bodies above this many bytes fail: version texts are small.
    static constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

private:
    std::string url_;
    WebOptions options_;
    WebResponse response_;
    std::string body_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace Host
