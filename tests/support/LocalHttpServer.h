// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port and hands each
// accepted connection to the owner's handler, on its own thread or one after another.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    struct Request {
        std::string method, path, head, body;
        std::string lowerHead;  // the head in lower case, for header look-ups
    };
    using Handler = std::function<void(int fd)>;

    explicit LocalHttpServer(int backlog = 16) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, backlog);
    }

    ~LocalHttpServer() { stop(); }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Started apart from the constructor so the owner's members exist before the first call.
    void start(Handler handler, bool threadPerConnection = false) {
        handler_ = std::move(handler);
        threadPerConnection_ = threadPerConnection;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // Closes the listening socket and waits for every connection being served.
    void stop() {
        if (listen_ < 0) return;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        if (acceptor_.joinable()) acceptor_.join();
        listen_ = -1;
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& t : workers_) t.join();
        workers_.clear();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Reads one request: the head and as much body as Content-Length promises. False when the
    // peer went away before the head was complete.
    static bool readRequest(int fd, Request& r) {
        std::string in;
        char buf[4096];
        size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, static_cast<size_t>(n));
        }
        r.head = in.substr(0, end);
        r.lowerHead = r.head;
        for (char& ch : r.lowerHead) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t length = 0;
        size_t cl = r.lowerHead.find("content-length:");
        if (cl != std::string::npos) length = std::stoul(r.head.substr(cl + 15));
        r.body = in.substr(end + 4);
        while (r.body.size() < length) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.body.append(buf, static_cast<size_t>(n));
        }
        r.method = r.head.substr(0, r.head.find(' '));
        size_t p0 = r.head.find(' ') + 1;
        r.path = r.head.substr(p0, r.head.find(' ', p0) - p0);
        return true;
    }

    static void sendAll(int fd, const std::string& data) {
        size_t off = 0;
        while (off < data.size()) {
            ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    static std::string reply(const std::string& status, const std::string& body,
                             const std::string& extra = "") {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

private:
    void acceptLoop() {
        for (;;) {
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) return;
            if (threadPerConnection_) {
                std::lock_guard<std::mutex> lock(mutex_);
                workers_.emplace_back([this, c] { handler_(c); });
            } else {
                handler_(c);
            }
        }
    }

    int listen_ = -1;
    int port_ = 0;
    Handler handler_;
    bool threadPerConnection_ = false;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};
