/*
 * Sends HTTP requests in the background and hands the replies to the main thread. send() queues a
 * transfer and wakes a single worker thread, which drives all transfers through one curl multi
 * handle. Each finished or refused transfer ends in deliver(), which posts its callback to the
 * main queue. One mutex guards the queue of new transfers, the in-flight count and the stop flag.
 */
#include "engine/Http.h"

#include "engine/Log.h"
#include "engine/MainQueue.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace engine {

namespace {

// A reply larger than this is refused rather than held in memory.
constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;

bool isWebUrl(const std::string& url) {
    auto starts = [&](const char* scheme) {
        size_t n = std::strlen(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// One request on its way from send() to deliver(), which deletes it. curl holds pointers to this
// object and to its body, so it lives on the heap and must not move while the transfer runs.
struct Transfer {
    HttpRequest request;
    // A caller can lower the bound but not raise it: 1000 stays 1000, while 0 or anything above 32
    // MiB gives 32 MiB.
    size_t bodyLimit() const {
        return request.maxBodyBytes > 0 && request.maxBodyBytes < kMaxBodyBytes ? request.maxBodyBytes
                                                                                 : kMaxBodyBytes;
    }
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Starts empty so that finish() can tell whether curl wrote a message.
    char error[CURL_ERROR_SIZE] = {0};
    bool tooLarge = false;
};

// curl calls this on the worker thread, possibly many times per reply. Returning a count other
// than the one passed in makes curl stop with a write error; tooLarge lets finish() tell that case
// from a real one.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::vector<char>& body = t->response.body;
    const size_t limit = t->bodyLimit();
    if (body.size() + n > limit) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    // Grown by doubling, but never past the bound: a body at the bound holds no more.
    if (body.capacity() < body.size() + n) body.reserve(std::min(limit, std::max(2 * body.capacity(), body.size() + n)));
    body.insert(body.end(), data, data + n);
    return n;
}

}  // namespace

// The worker thread alone runs the transfers on multi. Other threads only call curl_multi_wakeup
// on it, which curl allows from any thread.
struct HttpClient::Impl {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Transfer*> incoming;
    size_t inFlight = 0;  // accepted and not yet handed to the main queue
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread worker;
    std::set<Transfer*> active;  // worker thread only

    Impl() {
        // The queue must outlive this client at exit, and learn the main thread from the caller.
        MainQueue::instance();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        // Started last, as run() uses multi at once.
        worker = std::thread([this] { run(); });
    }

    // The flag is set before the wakeup so that the worker sees it when it leaves its poll. Only
    // after the join can the queue and the multi handle be released without a lock, since nothing
    // else uses them by then.
    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        for (Transfer* t : incoming) delete t;
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    // Runs on the worker. curl does not copy the POST body, the header list or the error buffer,
    // so these must stay unchanged until finish() has cleaned up the handle.
    void start(Transfer* t) {
        CURL* e = curl_easy_init();
        t->easy = e;
        const HttpRequest& r = t->request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Lets run() get back from a finished easy handle to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        // Keeps curl from using signals for timeouts, which do not mix with threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // send() checks only the first URL; this holds redirects to the same two schemes.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.connectTimeoutSeconds > 0 ? r.connectTimeoutSeconds : 10L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, r.totalTimeoutSeconds > 0 ? r.totalTimeoutSeconds : 30L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
        for (const std::string& h : r.headers) t->headers = curl_slist_append(t->headers, h.c_str());
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (r.method == HttpRequest::Method::POST) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The length is given explicitly because a body may contain zero bytes, where curl
            // would otherwise stop counting.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.empty() ? "" : r.body.data());
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        active.insert(t);
        curl_multi_add_handle(multi, e);
    }

    void finish(Transfer* t, CURLcode code) {
        HttpResponse& resp = t->response;
        // Stays 0 when no HTTP reply arrived.
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        resp.statusCode = status;
        // Tested first, because refusing a large body also makes curl report an error, and that
        // text would hide the reason.
        if (t->tooLarge) {
            resp.errorText = "reply larger than " + std::to_string(t->bodyLimit()) + " bytes";
        } else if (code != CURLE_OK) {
            resp.errorText = t->error[0] ? t->error : curl_easy_strerror(code);
        } else if (status < 200 || status > 299) {
            resp.errorText = "HTTP status " + std::to_string(status);
        }
        resp.succeeded = code == CURLE_OK && !t->tooLarge && status >= 200 && status <= 299;
        // A cut-short or refused reply's bytes are not a body; an error page's are kept.
        if (code != CURLE_OK || t->tooLarge) {
            resp.body.clear();
            log("HttpClient: %s [%s] failed: %s", t->request.url.c_str(), resp.tag.c_str(),
                resp.errorText.c_str());
        }
        // Everything that needs the Transfer is undone before deliver() deletes it. The header
        // list is freed after the handle that refers to it.
        active.erase(t);
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
        t->easy = nullptr;
        t->headers = nullptr;
        deliver(t);
    }

    // Hands the reply to the main thread; replies are posted in completion order.
    void deliver(Transfer* t) {
        auto cb = std::move(t->request.callback);
        HttpResponse resp = std::move(t->response);
        delete t;
        // Posted before the count drops, so once waitIdle() returns, every reply is already in the
        // main queue. The mutex is taken only afterwards and is not held during the post.
        MainQueue::instance().post([cb = std::move(cb), resp = std::move(resp)]() {
            if (cb) cb(resp);
        });
        std::lock_guard<std::mutex> lock(mutex);
        --inFlight;
        if (inFlight == 0) idle.notify_all();
    }

    void run() {
        int running = 0;
        for (;;) {
            std::deque<Transfer*> fresh;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                // Takes the whole batch at once, so that the lock is not held while transfers
                // start and send() does not have to wait for curl.
                fresh.swap(incoming);
            }
            for (Transfer* t : fresh) start(t);
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // finish() removes the handle, after which msg is no longer valid. Both values are
                // therefore taken from it before the call.
                finish(t, msg->data.result);
            }
            // Sleeps until a socket is ready, a wakeup arrives or a second has passed. A wakeup
            // sent while the worker is busy makes the next poll return at once, so a new request
            // is not left waiting.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: drop what is still running, without callbacks.
        for (Transfer* t : active) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            curl_slist_free_all(t->headers);
            delete t;
        }
        active.clear();
    }
};

HttpClient& HttpClient::instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : impl_(new Impl) {}
HttpClient::~HttpClient() = default;

// Failures found here take the same way as network ones: the callback gets a reply with errorText
// through the main queue, not from inside this call.
void HttpClient::send(HttpRequest request) {
    auto* t = new Transfer;
    // The tag is copied before the request is moved away.
    t->response.tag = request.tag;
    t->request = std::move(request);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Counted before the checks, because deliver() takes one off for refused requests too.
        ++impl_->inFlight;
    }
    if (!isWebUrl(t->request.url)) {
        t->response.errorText = "unsupported URL (only http and https): " + t->request.url;
        log("HttpClient: refusing \"%s\" [%s]: only http and https", t->request.url.c_str(),
            t->response.tag.c_str());
        impl_->deliver(t);
        return;
    }
    for (const std::string& h : t->request.headers) {
        if (h.find_first_of("\r\n") == std::string::npos) continue;
        // A line break would end the header early and start others of the caller's text.
        t->response.errorText = "header with a line break refused";
        log("HttpClient: refusing %s [%s]: a header holds a line break", t->request.url.c_str(),
            t->response.tag.c_str());
        impl_->deliver(t);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->incoming.push_back(t);
    }
    curl_multi_wakeup(impl_->multi);
}

// Blocks until all replies have been handed to the main queue. Their callbacks may still have to
// run there.
void HttpClient::waitIdle() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [this] { return impl_->inFlight == 0; });
}

size_t HttpClient::inFlight() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->inFlight;
}

}  // namespace engine
