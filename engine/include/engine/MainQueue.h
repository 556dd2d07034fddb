// Callbacks posted from any thread run on the main thread in frame step (3).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace engine {

class MainQueue {
public:
    static MainQueue& instance();
    // Thread-safe.
    void post(std::function<void()> fn);
    // Main thread: runs everything posted so far, in posting order.
    // Callbacks posted while running wait for the next call.
    void runPending();
    size_t pendingCount() const;
    // Drops everything posted and not yet run (tests, Director::reset).
    void clear();

    // The thread that owns the scene graph (the one that first called instance(), then the
    // one that draws). Any thread may ask.
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }
    void setMainThreadToCurrent() { mainThread_.store(std::this_thread::get_id()); }

private:
    MainQueue();
    std::atomic<std::thread::id> mainThread_;
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
