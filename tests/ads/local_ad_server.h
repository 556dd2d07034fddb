// A small HTTP/1.1 server on 127.0.0.1 standing in for the maker's ad server: it answers
// every request with the status and body set for its path and keeps what it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Http.h"
#include "engine/MainQueue.h"

class LocalAdServer {
public:
    struct Request {
        std::string method, path, head, body;
    };

    LocalAdServer() {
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
        ::listen(listen_, 16);
        thread_ = std::thread([this] { loop(); });
    }

    ~LocalAdServer() {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void answer(const std::string& path, const std::string& status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[path] = {status, body};
    }

    std::vector<Request> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

    // Lets the transfers finish and their replies run on this (the main) thread.
    static void settle() {
        engine::HttpClient::instance().waitIdle();
        engine::MainQueue::instance().runPending();
    }

private:
    void loop() {
        for (;;) {
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) return;
            serve(c);
        }
    }

    void serve(int fd) {
        std::string in;
        char buf[4096];
        size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            in.append(buf, static_cast<size_t>(n));
        }
        Request r;
        r.head = in.substr(0, end);
        std::string lower = r.head;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t length = 0;
        size_t cl = lower.find("content-length:");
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
        std::pair<std::string, std::string> reply{"404 Not Found", "no such page"};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(r);
            auto it = replies_.find(r.path);
            if (it != replies_.end()) reply = it->second;
        }
        const std::string out = "HTTP/1.1 " + reply.first + "\r\nContent-Length: " +
                                std::to_string(reply.second.size()) + "\r\nConnection: close\r\n\r\n" +
                                reply.second;
        size_t off = 0;
        while (off < out.size()) {
            ssize_t n = ::send(fd, out.data() + off, out.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> replies_;
    std::vector<Request> received_;
};
