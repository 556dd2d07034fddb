// Intrusive reference counting. Objects made by create() start with one reference
// held by the autorelease pool, which drops it at the end of the frame: keep an
// object by adding it to a parent, by retain(), or by holding it in a RefPtr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    // Inline: retain/release pairs run thousands of times a frame.
    void release() {
        if (refCount_ > 1)
            --refCount_;
        else
            releaseLast();
    }
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    void releaseLast();
    uint32_t refCount_ = 1;
};

// Holds the pending releases of the current frame. The director drains it after each frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* r) { pending_.push_back(r); }
    void drain();
    size_t size() const { return pending_.size(); }

private:
    std::vector<Ref*> pending_;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

// The create() idiom: new, init(), autorelease; null (and deleted) when init() fails.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    if (obj->init()) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

}  // namespace engine
