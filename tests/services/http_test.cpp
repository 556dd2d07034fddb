/*
 * Runs the HTTP client against a server on the loopback address and checks the replies it hands
 * back. Transfers go on in the background, while their callbacks wait in the main queue. send()
 * starts a request, and settle() waits until the client is idle, checks that no callback has run
 * yet and then drains the queue on the test's own thread. The replies are read only after that, so
 * the vector they land in needs no lock. Each test has to claim its thread as the main one before
 * it sends anything.
 */
#include "engine/Http.h"
#include "engine/MainQueue.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// A small HTTP/1.1 server on 127.0.0.1, one thread per connection, answering by path.
class TestServer {
public:
    TestServer() : server_(64) {
        // The handler holds `this`, so the object has to stay in place until the server has
        // stopped.
        server_.start([this](int fd) { serve(fd); }, true);
    }

    ~TestServer() {
        // The flag goes up before the stop, so handlers waiting in pause() or in the /after-bins/
        // loop give up at their next check instead of sitting out the full delay.
        stop_ = true;
        server_.stop();
    }

    std::string url(const std::string& path) const { return server_.address() + path; }

private:
    static void sendAll(int fd, const std::string& data) { LocalHttpServer::sendAll(fd, data); }

    static std::string reply(const std::string& status, const std::string& body,
                             const std::string& extra = "") {
        return LocalHttpServer::reply(status, body, extra);
    }

    // Sleeps in slices of 10 ms and looks at stop_ between them, so pause(5000) takes about 500
    // slices unless a shutdown cuts it short.
    void pause(int ms) {
        for (int waited = 0; waited < ms && !stop_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Answers one request and then closes the connection. The descriptor belongs to this function,
    // so both ways out have to close it.
    void serve(int fd) {
        LocalHttpServer::Request request;
        if (!LocalHttpServer::readRequest(fd, request)) {
            ::close(fd);
            return;
        }
        const std::string& head = request.head;
        const std::string& lower = request.lowerHead;
        const std::string& method = request.method;
        const std::string& path = request.path;
        const std::string& body = request.body;

        if (path == "/bin") {
            std::string bytes;
            // The values 0 to 255 four times over: i = 300 gives 44. NULs and high bytes in the
            // body show whether the client goes by length rather than by text.
            for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i & 0xff);
            sendAll(fd, reply("200 OK", bytes, "Content-Type: application/octet-stream\r\n"));
            // Counted after the send, so a waiting /after-bins/ request cannot get ahead of the
            // reply it waits for.
            ++binsServed_;
        } else if (path == "/empty") {
            sendAll(fd, reply("200 OK", ""));
        } else if (path == "/missing") {
            sendAll(fd, reply("404 Not Found", "not here"));
        } else if (path == "/echo") {
            // The name is searched in the lower-case copy but the value is cut from the original
            // head, which keeps its case. This relies on both having the same offsets. h + 8 skips
            // "x-probe:" and the space after the colon stays, so "X-Probe: yes" gives " yes".
            size_t h = lower.find("x-probe:");
            std::string probe = h == std::string::npos ? "" : head.substr(h + 8, head.find("\r\n", h) - h - 8);
            sendAll(fd, reply("200 OK", method + "|" + probe + "|" + body));
        } else if (path == "/slow") {
            // Five seconds is well beyond the one second limit of the timeout case.
            pause(5000);
            sendAll(fd, reply("200 OK", "late"));
        } else if (path.rfind("/after-bins/", 0) == 0) {
            // Answers only once that many /bin replies have gone out (or after ten seconds).
            int wanted = std::stoi(path.substr(12));
            // The number follows the 12 characters of "/after-bins/", so "/after-bins/20" waits
            // for 20 replies.
            for (int waited = 0; binsServed_ < wanted && waited < 10000 && !stop_; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A reply that was sent may not have been received yet. The extra 50 ms lets the
            // client finish the last /bin reply first.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sendAll(fd, reply("200 OK", path));
        } else if (path == "/cut") {
            // Announces 1000 bytes, sends 10 and lets the connection close.
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly ten b");
        } else if (path == "/huge") {
            // 1600 chunks of 65536 bytes make exactly the announced 104857600, so the failure the
            // test expects does not come from a short body.
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\nConnection: close\r\n\r\n");
            std::string chunk(1 << 16, 'z');
            for (int i = 0; i < 1600 && !stop_; ++i) {
                // Without MSG_NOSIGNAL, a client that closes early would raise SIGPIPE here and
                // end the whole test run.
                if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
            }
        } else if (path == "/to-file") {
            // A client that followed this would return a local file as if it were a web reply.
            sendAll(fd, reply("302 Found", "", "Location: file:///etc/hostname\r\n"));
        } else {
            sendAll(fd, reply("500 Internal Server Error", "unknown path"));
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> binsServed_{0};
    LocalHttpServer server_;  // last, so it stops before the flags its workers read go
};

// Keeps the thread the callback ran on beside the response, so settle() can check it.
struct Reply {
    HttpResponse response;
    std::thread::id thread;
};

// Sends one request whose reply lands in `out`.
void send(std::vector<Reply>& out, const std::string& url, const std::string& tag,
          long totalTimeout = 30, HttpRequest::Method method = HttpRequest::Method::GET,
          std::vector<char> body = {}, std::vector<std::string> headers = {}) {
    HttpRequest r;
    r.url = url;
    r.tag = tag;
    r.method = method;
    r.body = std::move(body);
    r.headers = std::move(headers);
    r.totalTimeoutSeconds = totalTimeout;
    r.connectTimeoutSeconds = 5;
    // `out` is held by reference, so the vector must outlive the callback. settle() runs the
    // callback before the test's vector goes away.
    r.callback = [&out](const HttpResponse& resp) {
        out.push_back({resp, std::this_thread::get_id()});
    };
    HttpClient::instance().send(std::move(r));
}

// Finds a reply by tag because the order of arrival is not fixed. An unknown tag records a failure
// and returns a static blank response, so the caller's reference stays valid.
const HttpResponse& byTag(const std::vector<Reply>& replies, const std::string& tag) {
    for (const Reply& r : replies)
        if (r.response.tag == tag) return r.response;
    static HttpResponse none;
    ADD_FAILURE() << "no reply tagged " << tag;
    return none;
}

// An idle client only means the transfers are over. The empty check proves that no callback ran
// early, and the count after the drain proves that none was lost or delivered twice. It expects an
// empty vector at the start, so it fits once per vector.
void settle(size_t expected, std::vector<Reply>& replies) {
    HttpClient::instance().waitIdle();
    EXPECT_TRUE(replies.empty()) << "replies wait for the main thread's queue step";
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(replies.size(), expected);
    for (const Reply& r : replies) EXPECT_EQ(r.thread, std::this_thread::get_id());
}

}  // namespace

TEST(HttpClient, RepliesCarryStatusBodyAndTagOnTheMainThread) {
    engine::MainQueue::instance().setMainThreadToCurrent();
    TestServer server;
    std::vector<Reply> replies;
    send(replies, server.url("/bin"), "bin");
    send(replies, server.url("/missing"), "404");
    send(replies, server.url("/empty"), "empty");
    std::vector<char> payload = {'a', '\0', 'b', '\xff', '&', '='};
    send(replies, server.url("/echo"), "post", 30, HttpRequest::Method::POST, payload,
         {"X-Probe: yes", "Content-Type: application/octet-stream"});
    send(replies, server.url("/echo"), "get");
    settle(5, replies);

    const HttpResponse& bin = byTag(replies, "bin");
    EXPECT_TRUE(bin.succeeded);
    EXPECT_EQ(bin.statusCode, 200);
    ASSERT_EQ(bin.body.size(), 1024u);
    for (size_t i = 0; i < bin.body.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(bin.body[i]), i & 0xff) << i;
    EXPECT_EQ(bin.errorText, "");

    const HttpResponse& missing = byTag(replies, "404");
    // An error status counts as a failure, yet the status and the server's body are still passed
    // on.
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(missing.bodyText(), "not here");
    EXPECT_NE(missing.errorText, "");

    const HttpResponse& empty = byTag(replies, "empty");
    EXPECT_TRUE(empty.succeeded);
    EXPECT_TRUE(empty.body.empty());

    // The length is given because the text holds a NUL: 5 characters for "POST|", 5 for " yes|"
    // and 6 payload bytes make 16.
    EXPECT_EQ(byTag(replies, "post").bodyText(), std::string("POST| yes|a\0b\xff&=", 16));
    // Both fields are empty, so nothing of the earlier POST has leaked into this request.
    EXPECT_EQ(byTag(replies, "get").bodyText(), "GET||");
}

TEST(HttpClient, FailuresComeBackWithAnErrorText) {
    engine::MainQueue::instance().setMainThreadToCurrent();
    TestServer server;
    // A port nobody listens on.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, getsockname() reads it back, and closing the socket
    // leaves it without a listener.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    ::close(probe);

    struct Case {
        std::string tag, url;
        long timeout;
        std::vector<std::string> headers = {};
    };
    const Case cases[] = {
        {"refused", refusedUrl, 30},
        {"timeout", server.url("/slow"), 1},
        {"cut short", server.url("/cut"), 30},
        {"huge", server.url("/huge"), 60},
        {"redirect to file", server.url("/to-file"), 30},
        {"ftp", "ftp://127.0.0.1/x", 30},
        {"file", "file:///etc/hostname", 30},
        {"no scheme", "127.0.0.1/bin", 30},
        {"empty", "", 30},
        // A line break in a header would smuggle in headers of its own.
        {"header with a line break", server.url("/echo"), 30, {"X-Probe: yes\r\nX-Smuggled: 1"}},
        {"header with a bare newline", server.url("/echo"), 30, {"X-Probe: yes\nX-Smuggled: 1"}},
    };
    std::vector<Reply> replies;
    for (const Case& c : cases)
        send(replies, c.url, c.tag, c.timeout, HttpRequest::Method::GET, {}, c.headers);
    settle(sizeof cases / sizeof cases[0], replies);
    for (const Case& c : cases) {
        const HttpResponse& r = byTag(replies, c.tag);
        EXPECT_FALSE(r.succeeded) << c.tag;
        EXPECT_NE(r.errorText, "") << c.tag;
        // Partial data must be dropped as well: /cut delivers ten bytes before it fails.
        EXPECT_TRUE(r.body.empty()) << c.tag;
    }
    // In both cases no status line ever arrived, so the status stays 0.
    EXPECT_EQ(byTag(replies, "refused").statusCode, 0);
    EXPECT_EQ(byTag(replies, "timeout").statusCode, 0);
}

TEST(HttpClient, ManyRequestsRunTogetherAndArriveInCompletionOrder) {
    engine::MainQueue::instance().setMainThreadToCurrent();
    TestServer server;
    std::vector<Reply> replies;
    // Sent first, but answered only after all 20 /bin replies. If the client ran one request at a
    // time, the server would stop waiting after ten seconds and this reply would arrive first, not
    // last.
    send(replies, server.url("/after-bins/20"), "slow");
    for (int i = 0; i < 20; ++i) send(replies, server.url("/bin"), "quick" + std::to_string(i));
    EXPECT_GT(HttpClient::instance().inFlight(), 0u);
    settle(21, replies);
    // Stops the test here on a wrong count, as back() on an empty vector is undefined.
    ASSERT_EQ(replies.size(), 21u);
    EXPECT_EQ(replies.back().response.tag, "slow") << "the slow reply did not hold the others back";
    for (const Reply& r : replies) EXPECT_TRUE(r.response.succeeded) << r.response.tag;
    EXPECT_EQ(HttpClient::instance().inFlight(), 0u);
}
