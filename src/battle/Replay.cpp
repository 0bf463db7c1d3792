#include "battle/Replay.h"

#include <cmath>
#include <cstring>
#include <limits>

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
constexpr size_t kHead = sizeof kMagic + 1 + 4;
// Places beyond any screen are damage (and past 2^23 sixteenths would lose precision as floats).
constexpr int64_t kFarthest = int64_t(1) << 23;
// Fingers are few; a file naming more is damaged.
constexpr size_t kMostFingers = 64;
constexpr uint64_t kLastFrame = 0xFFFFFFFFu;
// A check takes five bytes at least: a frame step and the state.
constexpr size_t kSmallestCheck = 5;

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
    size_t left() const { return n_ - i_; }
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

// Fills in the length of a file's body (all after the head) and appends the checksum.
void seal(std::string& file) {
    const auto length = static_cast<uint32_t>(file.size() - kHead);
    for (size_t i = 0; i < 4; ++i) file[sizeof kMagic + 1 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    const uint32_t c = crc32(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    for (size_t i = 0; i < 4; ++i) file.push_back(static_cast<char>((c >> (8 * i)) & 0xFF));
}

// Body: version text (length, bytes), mode, seed, design size, when, result, end frame, rules
// (from format 2), touch count, touches, then (from format 2) check count and checks. A touch is one
// byte when the previous event's finger moves again in the same or the next frame within 1/4 point
// of its predicted place: 1, the offsets from the prediction (3 bits each, -4..3 sixteenths), same
// frame (1 bit). Any other touch is a head byte: 0, frame step (3 bits, 7 = a number follows), finger
// slot (2 bits, 3 = the id follows), phase (2 bits); then its offset from the prediction in 1/16
// points. A check is its frame's step from the previous check's, then the state (4 bytes).
// `expected`: the size the caller foresees, so the bytes grow in place once.
std::string encodeReplayAs(const Replay& r, uint32_t format, size_t expected = 0) {
    Writer file;
    file.out.reserve(expected);
    file.out.append(kMagic, sizeof kMagic);
    file.u8(format);
    file.u32(0);  // the body's length, once known
    const std::string version = r.version.substr(0, 255);
    file.u8(static_cast<uint32_t>(version.size()));
    file.out += version;
    file.svar(r.mode);
    file.u32(r.seed);
    file.svar(r.designWidth);
    file.svar(r.designHeight);
    file.u64(static_cast<uint64_t>(r.when));
    file.svar(r.result);
    file.var(r.endFrame);
    if (format >= 2) file.var(r.rules);
    file.var(r.touches.size());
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
            file.u8(0x80u | static_cast<uint32_t>(ox + 4) << 4 | static_cast<uint32_t>(oy + 4) << 1 |
                    (step == 0 ? 1u : 0u));
        } else {
            const uint32_t fingerCode = known && slot < kSmallFingers ? static_cast<uint32_t>(slot) : kSmallFingers;
            const uint32_t stepCode = step < kSmallSteps ? step : kSmallSteps;
            file.u8(static_cast<uint32_t>(t.phase) | fingerCode << 2 | stepCode << 4);
            if (fingerCode == kSmallFingers) file.svar(t.finger);
            if (stepCode == kSmallSteps) file.var(step);
            file.svar(ox);
            file.svar(oy);
        }
        f.dx = t.phase == engine::TouchPhase::Moved ? x - f.x : 0;
        f.dy = t.phase == engine::TouchPhase::Moved ? y - f.y : 0;
        f.x = x;
        f.y = y;
        lastFrame = lastFrame + step;
        lastSlot = slot;
    }
    if (format >= 2) {
        // Checks rise frame by frame; one that does not is left out, so that the file still reads.
        const auto rises = [&r](size_t i, size_t last) { return i == 0 || r.checks[i].frame > r.checks[last].frame; };
        size_t kept = 0;
        for (size_t i = 0, last = 0; i < r.checks.size(); ++i)
            if (rises(i, last)) {
                ++kept;
                last = i;
            }
        file.var(kept);
        for (size_t i = 0, last = 0; i < r.checks.size(); ++i)
            if (rises(i, last)) {
                file.var(r.checks[i].frame - (i == 0 ? 0 : r.checks[last].frame));
                file.u32(r.checks[i].state);
                last = i;
            }
    }
    seal(file.out);
    return std::move(file.out);
}

bool printable(const std::string& s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

template <typename T>
bool fits(int64_t v) {
    return v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max());
}

// The body of a replay whose head and checksum are sound, or the line saying what in it is wrong.
std::string readBody(Reader& in, uint32_t format, Replay& r, bool headOnly) {
    const std::string damaged = "the replay is damaged (";
    r.version = in.text(in.u8());
    if (in.failed) return damaged + "its head does not read)";
    if (!printable(r.version)) return damaged + "its version text is not printable)";
    const int64_t mode = in.svar();
    r.seed = in.u32();
    const int64_t width = in.svar(), height = in.svar();
    r.when = static_cast<int64_t>(in.u64());
    const int64_t result = in.svar();
    const uint64_t endFrame = in.var();
    const uint64_t rules = format >= 2 ? in.var() : 1;
    const uint64_t count = in.var();
    if (in.failed) return damaged + "its head does not read)";
    if (mode != 0 && mode != 1) return damaged + "no battle mode " + std::to_string(mode) + ")";
    if (width < 1 || width > 10000 || height < 1 || height > 10000)
        return damaged + "no screen of " + std::to_string(width) + " x " + std::to_string(height) + " points)";
    if (!fits<int32_t>(result) || endFrame > kLastFrame) return damaged + "its result is beyond any battle)";
    if (rules < 1 || rules > 0xFFFFFFFFu) return damaged + "no rules version " + std::to_string(rules) + ")";
    r.mode = static_cast<int32_t>(mode);
    r.designWidth = static_cast<int32_t>(width);
    r.designHeight = static_cast<int32_t>(height);
    r.result = static_cast<int32_t>(result);
    r.endFrame = static_cast<uint32_t>(endFrame);
    r.rules = static_cast<uint32_t>(rules);
    // Every touch takes a byte at least: a count beyond the body is a lie, not a reason to reserve.
    if (count > in.left() || count > Replay::kMostTouches) return damaged + "its touch count does not fit)";
    if (headOnly) return {};

    r.touches.reserve(static_cast<size_t>(count));
    std::vector<std::pair<int32_t, Finger>> fingers;
    uint64_t frame = 0;
    size_t lastSlot = kNoSlot;
    const auto touch = [&](uint64_t i, const std::string& what) {
        return damaged + "touch " + std::to_string(i + 1) + " " + what + ")";
    };
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t headByte = in.u8();
        ReplayTouch t;
        size_t slot = lastSlot;
        int64_t ox = 0, oy = 0;
        uint64_t step = 0;
        if (headByte & 0x80) {
            // The steady case: the previous event's finger moved again, next frame or the same one.
            if (slot == kNoSlot) return touch(i, "moves a finger before any finger touched");
            t.phase = engine::TouchPhase::Moved;
            t.finger = fingers[slot].first;
            ox = static_cast<int64_t>((headByte >> 4) & 7) - 4;
            oy = static_cast<int64_t>((headByte >> 1) & 7) - 4;
            step = (headByte & 1) ? 0 : 1;
        } else {
            t.phase = static_cast<engine::TouchPhase>(headByte & 3);
            const uint32_t fingerCode = (headByte >> 2) & 3;
            const uint32_t stepCode = (headByte >> 4) & 7;
            if (fingerCode == kSmallFingers) {
                const int64_t id = in.svar();
                if (!fits<int32_t>(id)) return touch(i, "names no finger");
                t.finger = static_cast<int32_t>(id);
                slot = slotOf(fingers, t.finger);
                if (slot == fingers.size()) {
                    if (fingers.size() == kMostFingers) return touch(i, "names more fingers than a battle has");
                    fingers.push_back({t.finger, Finger{}});
                }
            } else if (fingerCode >= fingers.size()) {
                return touch(i, "names finger slot " + std::to_string(fingerCode) + " before any finger took it");
            } else {
                slot = fingerCode;
                t.finger = fingers[slot].first;
            }
            step = stepCode == kSmallSteps ? in.var() : stepCode;
            ox = in.svar();
            oy = in.svar();
        }
        if (in.failed) return damaged + "its touches end before its touch count)";
        if (step > kLastFrame - frame) return touch(i, "comes after the last frame a battle can reach");
        frame += step;
        t.frame = static_cast<uint32_t>(frame);
        lastSlot = slot;
        Finger& f = fingers[slot].second;
        // The prediction is within three times the farthest place: an offset beyond four is no place.
        if (ox < -4 * kFarthest || ox > 4 * kFarthest || oy < -4 * kFarthest || oy > 4 * kFarthest)
            return touch(i, "is at a place beyond any screen");
        const int64_t x = f.x + f.dx + ox, y = f.y + f.dy + oy;
        if (x < -kFarthest || x > kFarthest || y < -kFarthest || y > kFarthest)
            return touch(i, "is at a place beyond any screen");
        f.dx = t.phase == engine::TouchPhase::Moved ? x - f.x : 0;
        f.dy = t.phase == engine::TouchPhase::Moved ? y - f.y : 0;
        f.x = x;
        f.y = y;
        t.at = {static_cast<float>(double(x) / kGrid), static_cast<float>(double(y) / kGrid)};
        r.touches.push_back(t);
    }

    if (format >= 2) {
        const uint64_t checks = in.var();
        if (in.failed) return damaged + "its state checks do not read)";
        if (checks > in.left() / kSmallestCheck) return damaged + "its check count does not fit)";
        r.checks.reserve(static_cast<size_t>(checks));
        uint64_t at = 0;
        for (uint64_t i = 0; i < checks; ++i) {
            const uint64_t step = in.var();
            const uint32_t state = in.u32();
            if (in.failed) return damaged + "its state checks end before their count)";
            // Checks rise frame by frame (the first may be at frame 0).
            if ((i > 0 && step == 0) || step > kLastFrame - at)
                return damaged + "state check " + std::to_string(i + 1) + " is out of order)";
            at += step;
            r.checks.push_back({static_cast<uint32_t>(at), state});
        }
    }
    if (!in.atEnd()) return damaged + "bytes follow its last " + (format >= 2 ? "check)" : "touch)");
    return {};
}

}  // namespace

float snapToReplayGrid(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<float>(static_cast<double>(toGrid(v)) / kGrid);
}

const char* gameVersion() { return ZORVANE_GAME_VERSION; }

std::string encodeReplay(const Replay& r) { return encodeReplayAs(r, Replay::kFormat); }

std::string sealReplay(uint8_t format, std::string body) {
    std::string file(kMagic, sizeof kMagic);
    file.push_back(static_cast<char>(format));
    file.append(4, '\0');
    file += body;
    seal(file);
    return file;
}

std::string replaySizeProblem(unsigned long long size) {
    if (size <= Replay::kLargestFile) return {};
    return "not a Zorvane replay (" + std::to_string(size) + " bytes, more than any battle needs)";
}

namespace {

ReplayRead decode(const std::string& bytes, bool headOnly) {
    ReplayRead read;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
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
    read.error = readBody(in, format, read.replay, headOnly);
    // What reads may still be written another way (a longer number, a touch spelt out that one
    // byte holds): one battle, one file, so a replay can be compared and shared by its bytes.
    if (read.ok() && !headOnly && encodeReplayAs(read.replay, format, bytes.size()) != bytes)
        read.error = "the replay is damaged (it is not in the form this game writes)";
    if (!read.ok()) read.replay = Replay();
    return read;
}

}  // namespace

ReplayRead decodeReplay(const std::string& bytes) { return decode(bytes, false); }

ReplayRead decodeReplayHead(const std::string& bytes) { return decode(bytes, true); }
