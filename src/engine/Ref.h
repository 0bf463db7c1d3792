#pragma once
// Intrusive reference counting. Object carries the count; Ref<T> is the owning handle.
// A parent owns its children, an ObjectArray its entries; plain pointers elsewhere do not own.
#include <cstddef>
#include <type_traits>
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
    // Only where a U* is a T* (derived to base); the other way is refCast's, which checks.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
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

// The checked conversion for the rest (base to derived, across): the same object as a T, or an
// empty Ref when it is not one.
template <class T, class U>
Ref<T> refCast(const Ref<U>& o) {
    return Ref<T>(dynamic_cast<T*>(o.get()));
}

// The common create convention: construct, run the initialiser with the given arguments,
// hand back an owned object, or an empty Ref when the initialiser fails.
template <class T, class... Args>
Ref<T> create(Args&&... args) {
    Ref<T> obj(new T());
    if (!obj->init(std::forward<Args>(args)...)) return {};
    return obj;
}

}  // namespace engine
