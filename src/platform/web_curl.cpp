/*
 * Runs each web GET on a thread of its own, with libcurl opened at run time by the first request
 * that passes the address check. The constructor starts run(), which fills the reply and then sets
 * the done flag; a poller must see that flag before it reads the reply. Destroying a request
 * raises a cancel flag, which the progress callback picks up, and then joins the thread. A reply
 * that is too large, failed or not status 200 ends with an error and an empty body.
 */
#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>
#include <type_traits>

#include "platform/log.h"
#include "platform/web.h"

namespace pa {

bool isHttpsUrl(const std::string& url) {
    const std::string scheme = "https://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
    // Read as unsigned, or bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    const char h = url[scheme.size()];
    return h != '/' && h != ':' && h != '@';
}

namespace {

// libcurl and the thirty libraries it brings are loaded with the first request, on its own
// thread, rather than before the game starts: most runs never ask the web for anything.
struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*init)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
    const char* (*strerror)(CURLcode) = nullptr;
    bool ok = false;
};
std::once_flag g_curlInit;
Curl g_curl;

const Curl& curl() {
    // Requests that arrive together wait here until one of them has loaded the library. A failed
    // load is not tried again: ok stays false and later requests get "no web client".
    std::call_once(g_curlInit, [] {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            Log::error(std::string("web: libcurl could not be loaded (") + dlerror() + "); no request can be made");
            return;
        }
        // Casts each symbol to the type of the pointer that receives it. A missing name gives
        // null, which the ok test below catches.
        auto get = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); };
        Curl& c = g_curl;
        get(c.globalInit, "curl_global_init");
        get(c.init, "curl_easy_init");
        get(c.setopt, "curl_easy_setopt");
        get(c.perform, "curl_easy_perform");
        get(c.getinfo, "curl_easy_getinfo");
        get(c.cleanup, "curl_easy_cleanup");
        get(c.strerror, "curl_easy_strerror");
        c.ok = c.globalInit && c.init && c.setopt && c.perform && c.getinfo && c.cleanup && c.strerror;
        if (!c.ok) Log::error("web: libcurl lacks a function it should have; no request can be made");
        else c.globalInit(CURL_GLOBAL_DEFAULT);
    });
    return g_curl;
}

class CurlRequest : public WebRequest {
public:
    CurlRequest(std::string url, WebLimits limits) : url_(std::move(url)), limits_(std::move(limits)) {
        thread_ = std::thread([this] { run(); });
    }
    ~CurlRequest() override {
        // Cancel before joining: run() uses this object until it returns, and without the flag the
        // join could last until the total timeout.
        cancel_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    bool done() const override { return done_.load(std::memory_order_acquire); }
    const WebReply& reply() const override { return reply_; }

private:
    static size_t onData(char* data, size_t size, size_t n, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        const size_t bytes = size * n;
        // Tested before appending, so the body never exceeds the limit: with 16384 allowed and
        // 16000 held, a chunk of 400 is refused whole.
        if (self->reply_.body.size() + bytes > self->limits_.maxBytes) {
            self->tooBig_ = true;
            return 0;  // stops the transfer
        }
        self->reply_.body.append(data, bytes);
        return bytes;
    }
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlRequest*>(user)->cancel_.load() ? 1 : 0;
    }
    // The release store pairs with the acquire load in done(), so whoever sees true also sees the
    // finished reply. run() must not touch reply_ after this.
    void finish() { done_.store(true, std::memory_order_release); }
    void run() {
        if (!isHttpsUrl(url_)) {
            reply_.error = "refused: not an https address";
            return finish();
        }
        const Curl& lib = curl();
        CURL* c = lib.ok ? lib.init() : nullptr;
        if (!c) {
            reply_.error = "no web client";
            return finish();
        }
        lib.setopt(c, CURLOPT_URL, url_.c_str());
        lib.setopt(c, CURLOPT_PROTOCOLS_STR, "https");
        lib.setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        lib.setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which do not mix with several threads.
        lib.setopt(c, CURLOPT_NOSIGNAL, 1L);
        lib.setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
        lib.setopt(c, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
        // Turns down a body whose announced length is over the limit; onData() catches one that
        // comes without a length.
        lib.setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBytes));
        lib.setopt(c, CURLOPT_WRITEFUNCTION, &CurlRequest::onData);
        lib.setopt(c, CURLOPT_WRITEDATA, this);
        lib.setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlRequest::onProgress);
        lib.setopt(c, CURLOPT_XFERINFODATA, this);
        // Progress calls are off by default, and without them onProgress() would not run and a
        // cancel would go unnoticed.
        lib.setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (!limits_.caFile.empty()) lib.setopt(c, CURLOPT_CAINFO, limits_.caFile.c_str());
        const CURLcode rc = lib.perform(c);
        lib.getinfo(c, CURLINFO_RESPONSE_CODE, &reply_.status);
        lib.cleanup(c);
        // Tested first because the 0 from onData() comes back as a general write error, whose text
        // would hide the real cause.
        if (tooBig_ || rc == CURLE_FILESIZE_EXCEEDED) {
            reply_.error = "refused: larger than " + std::to_string(limits_.maxBytes) + " bytes";
            reply_.body.clear();
        } else if (rc != CURLE_OK) {
            reply_.error = lib.strerror(rc);
            reply_.body.clear();
        } else if (reply_.status != 200) {
            reply_.error = "status " + std::to_string(reply_.status);
            reply_.body.clear();
        } else {
            reply_.ok = true;
        }
        finish();
    }

    std::string url_;
    WebLimits limits_;
    WebReply reply_;
    bool tooBig_ = false;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

class CurlClient : public WebClient {
public:
    std::shared_ptr<WebRequest> get(const std::string& url, const WebLimits& limits) override {
        return std::make_shared<CurlRequest>(url, limits);
    }
};

}  // namespace

std::unique_ptr<WebClient> makeCurlWebClient() { return std::make_unique<CurlClient>(); }

}  // namespace pa
