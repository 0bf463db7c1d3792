#pragma once
// Intrusive reference counting. Object carries the count; Ref<T> is the owning handle.
// A parent owns its children, an ObjectArray its entries; plain pointers elsewhere do not own.
#include <cstddef>
#include <utility>

namespace engine {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    void retain() { ++refs_; }
    void release() {
        if (--refs_ == 0) delete this;
    }
    int getReferenceCount() const { return refs_; }

private:
    int refs_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {  // NOLINT: implicit on purpose, like a smart pointer
        if (p_) p_->retain();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() { reset(); }

    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        T* p = p_;
        p_ = nullptr;
        if (p) p->release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }  // NOLINT: hand to APIs that take plain pointers
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The common create convention: construct, run the initialiser with the given arguments,
// hand back an owned object, or an empty Ref when the initialiser fails.
template <class T, class... Args>
Ref<T> create(Args&&... args) {
    Ref<T> obj(new T());
    if (!obj->init(std::forward<Args>(args)...)) return {};
    return obj;
}

}  // namespace engine
