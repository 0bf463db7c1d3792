#pragma once
// An ordered array that owns its entries (one reference each). Walking with forEach is safe
// against the call-back changing the array: it walks a snapshot.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/Ref.h"

namespace engine {

template <class T = Object>
class ObjectArray {
public:
    void pushBack(T* obj) {
        if (obj) items_.emplace_back(obj);
    }
    // Removes the first occurrence; false when the object was not in the array.
    bool eraseObject(T* obj) {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const Ref<T>& r) { return r.get() == obj; });
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    // Removes every entry for which pred(entry) holds, in one pass; returns how many went.
    template <class Pred>
    size_t eraseIf(Pred pred) {
        auto it = std::remove_if(items_.begin(), items_.end(), [&](const Ref<T>& r) { return pred(r.get()); });
        const size_t n = size_t(items_.end() - it);
        items_.erase(it, items_.end());
        return n;
    }
    void clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool contains(T* obj) const {
        return std::any_of(items_.begin(), items_.end(), [&](const Ref<T>& r) { return r.get() == obj; });
    }
    T* at(size_t i) const { return items_.at(i).get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // Snapshot walk: entries removed by fn stay alive until the walk ends.
    void forEach(const std::function<void(T*)>& fn) const {
        std::vector<Ref<T>> copy = items_;
        for (auto& r : copy) fn(r.get());
    }

private:
    std::vector<Ref<T>> items_;
};

}  // namespace engine
