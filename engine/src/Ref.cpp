#include "engine/Ref.h"

#include "engine/Log.h"

namespace engine {

Ref::~Ref() = default;

void Ref::releaseLast() {
    if (refCount_ == 0) {
        log("Ref: release of an object with no reference left");
        return;
    }
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    // Never destroyed: objects still pending at exit stay reachable rather than
    // being released after the rest of the engine is gone.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::drain() {
    // A release may destroy objects that autorelease others: repeat until empty.
    std::vector<Ref*> batch;
    while (!pending_.empty()) {
        batch.swap(pending_);
        for (Ref* r : batch) r->release();
        batch.clear();
    }
    if (pending_.capacity() < batch.capacity()) pending_.swap(batch);
}

}  // namespace engine
