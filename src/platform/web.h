#pragma once
// One web GET at a time, answered later: the frame loop polls the answer. https only, with
// a connect and a total timeout and a cap on the body's size.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace pa {

struct WebLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 8000;
    size_t maxBytes = 16 * 1024;
    // Tests serve a certificate made for the run; a shipped build never sets this.
    std::string caFile;
};

struct WebReply {
    bool ok = false;
    long status = 0;
    std::string error;  // the failure in words (empty when ok)
    std::string body;
};

// A request in flight; done() turns true once, then reply() holds the answer.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    virtual bool done() const = 0;
    virtual const WebReply& reply() const = 0;
};

class WebClient {
public:
    virtual ~WebClient() = default;
    virtual std::shared_ptr<WebRequest> get(const std::string& url, const WebLimits& limits) = 0;
};

// libcurl on a thread of its own per request.
std::unique_ptr<WebClient> makeCurlWebClient();

// An address the game may fetch or open: https, a host, no spaces or control characters.
bool isHttpsUrl(const std::string& url);

}  // namespace pa
