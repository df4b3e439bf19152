/*
 * Runs one blocking GET through libcurl and reports it as a WebResponse. Get refuses disallowed
 * addresses before making a handle, then libcurl calls back into a Transfer on the stack: OnWrite
 * passes on headers and body blocks, OnProgress polls the cancel flag. Status, length and a
 * requested stop are recorded there, and Get turns these and curl's result code into the response.
 * WebJob wraps this in a thread, collects the body and publishes the result through done_.
 */
#include "host/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace Host {
namespace {

// Jobs on several threads may get here together; call_once runs the setup in one of them and makes
// the others wait for it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.x.y.z written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 1;
    for (char c : host) {
        if (c == '.') {
            ++parts;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return parts == 4;
}

struct Transfer {
    const WebRequest::HeadersFn* onHeaders;
    const WebRequest::DataFn* onData;
    const std::atomic<bool>* cancel;
    CURL* curl;
    bool headersSeen = false;
    bool stopped = false;
    long status = 0;
    std::int64_t length = -1;
};

// The body's first block is the moment the headers are known (a body-less answer reaches the end instead).
bool SeeHeaders(Transfer& t) {
    if (t.headersSeen) return true;
    t.headersSeen = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        t.length = length;
    }
    if (t.status >= 400) return true;  // reported as an error after the transfer; the body is dropped
    if (*t.onHeaders && !(*t.onHeaders)(t.status, t.length)) {
        t.stopped = true;
        return false;
    }
    return true;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (!SeeHeaders(t)) return CURL_WRITEFUNC_ERROR;
    // Claiming the bytes as handled lets the transfer finish with CURLE_OK, so Get reports the
    // HTTP status rather than a write error.
    if (t.status >= 400) return bytes;
    if (*t.onData && !(*t.onData)(data, bytes)) {
        t.stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    // A nonzero value makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which Get reports
    // as cancelled.
    return t.cancel && t.cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

bool WebRequest::IsAllowedUrl(const std::string& url) {
    GlobalInit();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    // With flags 0 an address without a scheme fails to parse and is refused rather than guessed.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool allowed = false;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const std::string s = Lower(scheme);
        allowed = s == "https" || (s == "http" && IsLoopbackHost(Lower(host)));
    }
    curl_free(scheme);
    curl_free(host);
    return allowed;
}

WebResponse WebRequest::Get(const std::string& url, const WebOptions& options, const HeadersFn& onHeaders,
                            const DataFn& onData, const std::atomic<bool>* cancel) {
    WebResponse response;
    if (!IsAllowedUrl(url)) {
        response.error = "address not allowed (https, or http to this machine only): " + url;
        return response;
    }
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        response.error = "curl_easy_init failed";
        return response;
    }
    Transfer t{&onHeaders, &onData, cancel, curl.get()};
    curl_slist* headers = nullptr;
    for (const std::string& h : options.headers) headers = curl_slist_append(headers, h.c_str());
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could lead to an address IsAllowedUrl never saw. With this off, a 302 comes back
    // as an ordinary answer, below 400 and so without an error.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, options.bufferSize);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode code = curl_easy_perform(c);
    // libcurl does not copy the list, so it has to live until the transfer is over.
    curl_slist_free_all(headers);
    if (code == CURLE_OK) SeeHeaders(t);  // an empty body
    response.status = t.status;
    response.length = t.length;
    response.stopped = t.stopped;
    // A stop from OnWrite surfaces as a curl write error, so it is handled before the code is
    // looked at; error stays empty and ok() is true.
    if (t.stopped) return response;
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        response.error = "cancelled";
    } else if (code != CURLE_OK) {
        response.error = curl_easy_strerror(code);
    } else if (t.status >= 400) {
        response.error = "HTTP " + std::to_string(t.status);
    }
    return response;
}

WebJob::WebJob(std::string url, WebOptions options) : url_(std::move(url)), options_(std::move(options)) {
    thread_ = std::thread([this] {
        response_ = WebRequest::Get(
            url_, options_, {},
            [this](const char* data, std::size_t size) {
                // Checked before appending, so the body never passes the limit: exactly 4194304
                // bytes are accepted, one more stops the transfer.
                if (body_.size() + size > kMaxBody) return false;
                body_.append(data, size);
                return true;
            },
            &cancel_);
        // Get does not count a stop as an error. Only the size check can stop this transfer, as no
        // headers callback is given, so the cause is known.
        if (response_.stopped) response_.error = "answer larger than " + std::to_string(kMaxBody) + " bytes";
        // Must come last: the release store pairs with the acquire load in Done(), so an owner
        // that sees true also sees the finished response_ and body_.
        done_.store(true, std::memory_order_release);
    });
}

WebJob::~WebJob() {
    Cancel();
    // The thread writes to this object's members, so they must not go before it has ended.
    if (thread_.joinable()) thread_.join();
}

}  // namespace Host
