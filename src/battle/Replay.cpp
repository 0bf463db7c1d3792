#include "battle/Replay.h"

#include <cmath>
#include <cstring>

#ifndef ZORVANE_GAME_VERSION
#define ZORVANE_GAME_VERSION "unknown"
#endif

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'P', 'L'};
constexpr float kGrid = 16.0f;
// Finger slots named in the head byte; the code 3 is followed by the finger's id.
constexpr uint32_t kSmallFingers = 3;
// A frame step beyond these takes an escape and a number of its own.
constexpr uint32_t kSmallSteps = 7;
constexpr size_t kNoSlot = ~size_t(0);

uint32_t crc32(const unsigned char* p, size_t n) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    std::string out;
    void u8(uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint32_t>(v >> (8 * i)));
    }
    void var(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint32_t>(v) | 0x80);
            v >>= 7;
        }
        u8(static_cast<uint32_t>(v));
    }
    void svar(int64_t v) { var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
};

class Reader {
public:
    Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
    bool failed = false;
    bool atEnd() const { return i_ == n_; }
    uint32_t u8() {
        if (i_ >= n_) {
            failed = true;
            return 0;
        }
        return p_[i_++];
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= u8() << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
        return v;
    }
    uint64_t var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint32_t b = u8();
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        failed = true;
        return 0;
    }
    int64_t svar() {
        const uint64_t v = var();
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    std::string text(size_t n) {
        if (n > n_ - i_) {
            failed = true;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_ + i_), n);
        i_ += n;
        return s;
    }

private:
    const unsigned char* p_;
    size_t n_;
    size_t i_ = 0;
};

int64_t toGrid(float v) { return static_cast<int64_t>(std::llround(double(v) * kGrid)); }

// Each finger's last place and step: the next place is predicted as one more such step, so a
// finger moving steadily costs one byte a frame.
struct Finger {
    int64_t x = 0, y = 0, dx = 0, dy = 0;
};

// The finger's slot: fingers are numbered in the order they first touch, so a finger of any id
// is named in one byte after its first touch. fingers.size() when it is new.
size_t slotOf(const std::vector<std::pair<int32_t, Finger>>& fingers, int32_t id) {
    for (size_t i = 0; i < fingers.size(); ++i)
        if (fingers[i].first == id) return i;
    return fingers.size();
}

}  // namespace

float snapToReplayGrid(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<float>(static_cast<double>(toGrid(v)) / kGrid);
}

const char* gameVersion() { return ZORVANE_GAME_VERSION; }

// Body: version text (length, bytes), mode, seed, design size, when, result, end frame, touch
// count, touches. A touch is one byte when the previous event's finger moves again in the same or
// the next frame within 1/4 point of its predicted place: 1, the offsets from the prediction (3
// bits each, -4..3 sixteenths), same frame (1 bit). Any other touch is a head byte: 0, frame step
// (3 bits, 7 = a number follows), finger slot (2 bits, 3 = the id follows), phase (2 bits); then
// its offset from the prediction in 1/16 points.
std::string encodeReplay(const Replay& r) {
    Writer body;
    const std::string version = r.version.substr(0, 255);
    body.u8(static_cast<uint32_t>(version.size()));
    body.out += version;
    body.svar(r.mode);
    body.u32(r.seed);
    body.svar(r.designWidth);
    body.svar(r.designHeight);
    body.u64(static_cast<uint64_t>(r.when));
    body.svar(r.result);
    body.var(r.endFrame);
    body.var(r.touches.size());
    std::vector<std::pair<int32_t, Finger>> fingers;
    uint32_t lastFrame = 0;
    size_t lastSlot = kNoSlot;
    for (const ReplayTouch& t : r.touches) {
        const size_t slot = slotOf(fingers, t.finger);
        const bool known = slot < fingers.size();
        if (!known) fingers.push_back({t.finger, Finger{}});
        Finger& f = fingers[slot].second;
        const int64_t x = toGrid(t.at.x), y = toGrid(t.at.y);
        const int64_t ox = x - (f.x + f.dx), oy = y - (f.y + f.dy);
        const uint32_t step = t.frame >= lastFrame ? t.frame - lastFrame : 0;
        const auto small = [](int64_t o) { return o >= -4 && o <= 3; };
        if (t.phase == engine::TouchPhase::Moved && slot == lastSlot && step <= 1 && small(ox) && small(oy)) {
            body.u8(0x80u | static_cast<uint32_t>(ox + 4) << 4 | static_cast<uint32_t>(oy + 4) << 1 |
                    (step == 0 ? 1u : 0u));
        } else {
            const uint32_t fingerCode = known && slot < kSmallFingers ? static_cast<uint32_t>(slot) : kSmallFingers;
            const uint32_t stepCode = step < kSmallSteps ? step : kSmallSteps;
            body.u8(static_cast<uint32_t>(t.phase) | fingerCode << 2 | stepCode << 4);
            if (fingerCode == kSmallFingers) body.svar(t.finger);
            if (stepCode == kSmallSteps) body.var(step);
            body.svar(ox);
            body.svar(oy);
        }
        f.dx = t.phase == engine::TouchPhase::Moved ? x - f.x : 0;
        f.dy = t.phase == engine::TouchPhase::Moved ? y - f.y : 0;
        f.x = x;
        f.y = y;
        lastFrame = lastFrame + step;
        lastSlot = slot;
    }
    Writer file;
    file.out.append(kMagic, sizeof kMagic);
    file.u8(Replay::kFormat);
    file.u32(static_cast<uint32_t>(body.out.size()));
    file.out += body.out;
    file.u32(crc32(reinterpret_cast<const unsigned char*>(file.out.data()), file.out.size()));
    return file.out;
}

namespace {

ReplayRead decode(const std::string& bytes, bool headOnly) {
    ReplayRead read;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    constexpr size_t kHead = sizeof kMagic + 1 + 4;
    if (n < sizeof kMagic || std::memcmp(p, kMagic, sizeof kMagic) != 0) {
        read.error = "not a Zorvane replay";
        return read;
    }
    if (n < kHead) {
        read.error = "the replay is cut short";
        return read;
    }
    Reader head(p + sizeof kMagic, kHead - sizeof kMagic);
    const uint32_t format = head.u8();
    const uint32_t length = head.u32();
    if (format > Replay::kFormat || format == 0) {
        read.error = "the replay is of format " + std::to_string(format) + ", newer than this game reads (" +
                     std::to_string(Replay::kFormat) + ")";
        return read;
    }
    if (length > Replay::kLargestBody) {
        read.error = "the replay's length field (" + std::to_string(length) + " bytes) is beyond any battle";
        return read;
    }
    if (n < kHead + length + 4) {
        read.error = "the replay is cut short";
        return read;
    }
    if (n > kHead + length + 4) {
        read.error = "the replay has bytes after its end";
        return read;
    }
    Reader tail(p + kHead + length, 4);
    if (tail.u32() != crc32(p, kHead + length)) {
        read.error = "the replay is damaged (its checksum does not match)";
        return read;
    }

    Reader in(p + kHead, length);
    Replay& r = read.replay;
    r.version = in.text(in.u8());
    r.mode = static_cast<int32_t>(in.svar());
    r.seed = in.u32();
    r.designWidth = static_cast<int32_t>(in.svar());
    r.designHeight = static_cast<int32_t>(in.svar());
    r.when = static_cast<int64_t>(in.u64());
    r.result = static_cast<int32_t>(in.svar());
    r.endFrame = static_cast<uint32_t>(in.var());
    if (headOnly) {
        if (in.failed) read.error = "the replay is damaged (its head does not read)";
        return read;
    }
    const uint64_t count = in.var();
    // Every touch takes a byte at least: a count beyond the body is a lie, not a reason to reserve.
    if (in.failed || count > length) {
        read.error = "the replay is damaged (its touch count does not fit)";
        return read;
    }
    r.touches.reserve(static_cast<size_t>(count));
    std::vector<std::pair<int32_t, Finger>> fingers;
    uint64_t frame = 0;
    size_t lastSlot = kNoSlot;
    for (uint64_t i = 0; i < count && !in.failed; ++i) {
        const uint32_t headByte = in.u8();
        ReplayTouch t;
        size_t slot = lastSlot;
        int64_t ox = 0, oy = 0;
        if (headByte & 0x80) {
            // The steady case: the previous event's finger moved again, next frame or the same one.
            if (slot == kNoSlot) {
                in.failed = true;
                break;
            }
            t.phase = engine::TouchPhase::Moved;
            t.finger = fingers[slot].first;
            ox = static_cast<int64_t>((headByte >> 4) & 7) - 4;
            oy = static_cast<int64_t>((headByte >> 1) & 7) - 4;
            frame += (headByte & 1) ? 0 : 1;
        } else {
            t.phase = static_cast<engine::TouchPhase>(headByte & 3);
            const uint32_t fingerCode = (headByte >> 2) & 3;
            const uint32_t stepCode = (headByte >> 4) & 7;
            slot = fingerCode;
            if (fingerCode == kSmallFingers) {
                t.finger = static_cast<int32_t>(in.svar());
                slot = slotOf(fingers, t.finger);
                if (slot == fingers.size()) fingers.push_back({t.finger, Finger{}});
            } else if (slot >= fingers.size()) {
                in.failed = true;  // a slot no finger has taken yet
                break;
            } else {
                t.finger = fingers[slot].first;
            }
            frame += stepCode == kSmallSteps ? in.var() : stepCode;
            ox = in.svar();
            oy = in.svar();
        }
        if (frame > 0xFFFFFFFFu) in.failed = true;
        t.frame = static_cast<uint32_t>(frame);
        lastSlot = slot;
        Finger& f = fingers[slot].second;
        const int64_t x = f.x + f.dx + ox, y = f.y + f.dy + oy;
        // Places beyond any screen are damage (and past 2^23 sixteenths would lose precision as floats).
        if (x < -(int64_t(1) << 23) || x > (int64_t(1) << 23) || y < -(int64_t(1) << 23) || y > (int64_t(1) << 23))
            in.failed = true;
        f.dx = t.phase == engine::TouchPhase::Moved ? x - f.x : 0;
        f.dy = t.phase == engine::TouchPhase::Moved ? y - f.y : 0;
        f.x = x;
        f.y = y;
        t.at = {static_cast<float>(double(x) / kGrid), static_cast<float>(double(y) / kGrid)};
        r.touches.push_back(t);
        // Fingers are few; a file naming thousands is damaged.
        if (fingers.size() > 64) in.failed = true;
    }
    if (in.failed || !in.atEnd()) {
        read.error = "the replay is damaged (its touches do not read)";
        read.replay = Replay();
        return read;
    }
    if ((r.mode != 0 && r.mode != 1) || r.designWidth < 1 || r.designWidth > 10000 || r.designHeight < 1 ||
        r.designHeight > 10000) {
        read.error = "the replay is damaged (no such battle mode or screen)";
        read.replay = Replay();
        return read;
    }
    return read;
}

}  // namespace

ReplayRead decodeReplay(const std::string& bytes) { return decode(bytes, false); }

ReplayRead decodeReplayHead(const std::string& bytes) { return decode(bytes, true); }
