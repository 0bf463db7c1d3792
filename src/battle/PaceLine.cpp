/*
 * Keeps a battle's value as a list of changes, looks it up by frame and packs it into bytes.
 * record() appends in frame order, which the binary search in valueAt() relies on. encode() and
 * decode() mirror each other, both carrying the previous frame and value along.
 */
#include "battle/PaceLine.h"

#include <algorithm>

void PaceLine::record(uint32_t frame, int32_t value) {
    if (!points_.empty()) {
        if (points_.back().value == value || frame < points_.back().frame) return;
        // Several changes in one frame keep the last: 2 then 7 at frame 40 leave {40, 7}.
        if (points_.back().frame == frame) {
            points_.back().value = value;
            return;
        }
    } else if (value == 0) {
        return;  // every battle starts at 0
    }
    points_.push_back({frame, value});
}

int32_t PaceLine::valueAt(uint32_t frame) const {
    // Finds the first change after the frame and steps back one: with {10, 2} and {30, 7}, frame
    // 29 gives 2 and frame 9 gives 0.
    auto after = std::upper_bound(points_.begin(), points_.end(), frame,
                                  [](uint32_t f, const PacePoint& p) { return f < p.frame; });
    return after == points_.begin() ? 0 : std::prev(after)->value;
}

namespace {

// Seven bits a byte, lowest first, the top bit meaning more follow: 300 becomes AC 02.
void putVar(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

bool getVar(const std::string& in, size_t& i, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && i < in.size(); shift += 7) {
        const auto b = static_cast<unsigned char>(in[i++]);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

std::string PaceLine::encode() const {
    std::string out;
    uint32_t frame = 0;
    int64_t value = 0;
    for (const PacePoint& p : points_) {
        putVar(out, p.frame - frame);
        const int64_t step = int64_t(p.value) - value;
        // Folds the sign into the lowest bit so small falls stay short: -3 becomes 5, 3 becomes 6.
        putVar(out, (static_cast<uint64_t>(step) << 1) ^ static_cast<uint64_t>(step >> 63));
        frame = p.frame;
        value = p.value;
    }
    return out;
}

PaceLine PaceLine::decode(const std::string& bytes) {
    PaceLine line;
    size_t i = 0;
    uint64_t frame = 0;
    int64_t value = 0;
    while (i < bytes.size()) {
        uint64_t df = 0, dv = 0;
        if (!getVar(bytes, i, df) || !getVar(bytes, i, dv)) return {};
        const int64_t step = static_cast<int64_t>(dv >> 1) ^ -static_cast<int64_t>(dv & 1);
        frame += df;
        value += step;
        // Just the first point may have a frame step of 0; one bad point discards the whole line.
        if ((df == 0 && !line.points_.empty()) || frame > 0xFFFFFFFFu || value < INT32_MIN || value > INT32_MAX)
            return {};
        line.points_.push_back({static_cast<uint32_t>(frame), static_cast<int32_t>(value)});
    }
    return line;
}

std::string paceText(int32_t lead) {
    if (lead == 0) return "level with your best";
    return (lead > 0 ? "+" : "") + std::to_string(lead) + " on your best";
}
