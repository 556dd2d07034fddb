/*
 * Collects callbacks under a mutex and runs them, in the order posted, on the thread that calls
 * runPending. The callbacks run with the mutex released, so one that posts again does not block,
 * and its post waits for a later batch.
 */
#include "engine/MainQueue.h"

#include <mutex>
#include <vector>

namespace engine {

struct MainQueue::Impl {
    mutable std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running;  // reused between frames
};

MainQueue& MainQueue::instance() {
    static MainQueue* q = new MainQueue();
    return *q;
}

MainQueue::MainQueue() : mainThread_(std::this_thread::get_id()), impl_(new Impl) {}

void MainQueue::post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pending.push_back(std::move(fn));
}

void MainQueue::runPending() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->pending.empty()) return;
        impl_->running.swap(impl_->pending);
    }
    // Moved out first: a callback that runs runPending again sees only newer posts.
    std::vector<std::function<void()>> batch;
    batch.swap(impl_->running);
    for (auto& fn : batch) fn();
    batch.clear();
    // clear keeps the capacity. A nested runPending may already have put back a larger buffer,
    // hence the comparison.
    if (impl_->running.capacity() < batch.capacity()) impl_->running.swap(batch);
}

size_t MainQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->pending.size();
}

void MainQueue::clear() {
    // Declared outside the locked block so the callbacks die after the unlock: a captured object
    // whose destructor posts would otherwise deadlock.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        dropped.swap(impl_->pending);
    }
}

}  // namespace engine
