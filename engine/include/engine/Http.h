// HTTP client over libcurl: transfers off the main thread, replies on the main thread
// in frame step (3), in completion order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse {
    bool succeeded = false;      // transfer done and status 2xx
    long statusCode = 0;         // 0 when no reply
    std::vector<char> body;
    std::string errorText;
    std::string tag;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

struct HttpRequest {
    enum class Method { GET, POST };
    Method method = Method::GET;
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::vector<char> body;
    std::string tag;
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
    // A longer body ends the transfer as failed, holding no more than this in memory;
    // 0 (and anything above it) means the client's own bound of 32 MB.
    size_t maxBodyBytes = 0;
    std::function<void(const HttpResponse&)> callback;  // main thread
};

class HttpClient {
public:
    static HttpClient& instance();
    // Only http and https URLs; others fail at once (reply still delivered).
    void send(HttpRequest request);
    // Blocks until in-flight transfers finish (tests, shutdown); replies still go through the queue.
    void waitIdle();
    size_t inFlight() const;
    ~HttpClient();

private:
    HttpClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
