#pragma once
// A bounded record of the recent entries of a long run (log lines, audio calls): between `kept` and
// twice as many are held, oldest first, and older ones are dropped in blocks, so memory stays flat
// however long the run and the cost per entry stays constant. Entries are numbered from 0 over the
// whole run, so a reader can ask for those since the number it saw last.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class History {
public:
    explicit History(size_t kept) : kept_(kept) {}

    void push(T v) {
        items_.push_back(std::move(v));
        if (items_.size() >= 2 * kept_) {
            items_.erase(items_.begin(), items_.begin() + long(kept_));
            dropped_ += kept_;
        }
    }
    // The entries held, oldest first.
    const std::vector<T>& items() const { return items_; }
    // Number of every entry so far, dropped ones included.
    size_t total() const { return dropped_ + items_.size(); }
    // Index into items() of entry number n (or of the oldest held, when n was dropped), at most the
    // `kept` most recent.
    size_t indexOf(size_t n) const {
        size_t from = std::max(n, dropped_);
        if (total() > kept_) from = std::max(from, total() - kept_);
        return std::min(from, total()) - dropped_;
    }
    void clear() {
        items_.clear();
        dropped_ = 0;
    }

private:
    size_t kept_;
    size_t dropped_ = 0;
    std::vector<T> items_;
};

}  // namespace engine
