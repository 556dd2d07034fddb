// A small HTTP/1.1 server on 127.0.0.1 standing in for the maker's ad server: it answers
// every request with the status and body set for its path and keeps what it received.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Http.h"
#include "engine/MainQueue.h"
#include "support/LocalHttpServer.h"

class LocalAdServer {
public:
    using Request = LocalHttpServer::Request;

    LocalAdServer() {
        server_.start([this](int fd) { serve(fd); });
    }

    std::string address() const { return server_.address(); }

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
    void serve(int fd) {
        Request r;
        if (!LocalHttpServer::readRequest(fd, r)) {
            ::close(fd);
            return;
        }
        std::pair<std::string, std::string> reply{"404 Not Found", "no such page"};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(r);
            auto it = replies_.find(r.path);
            if (it != replies_.end()) reply = it->second;
        }
        LocalHttpServer::sendAll(fd, LocalHttpServer::reply(reply.first, reply.second));
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, std::string>> replies_;
    std::vector<Request> received_;
    LocalHttpServer server_;  // last, so it stops before the members it serves from go
};
