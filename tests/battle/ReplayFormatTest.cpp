// The replay file's bytes: every touch the battle can make kept exactly, one form per battle (a file
// read encodes back to itself), older files still read, and each kind of bad file refused with its
// own line, memory in proportion to the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/Replay.h"
#include "play/KeyControls.h"
#include "scenarios/ZorvaneRun.h"

namespace {

using P = engine::TouchPhase;
using zorvane_test::readFile;

const std::string kFixtures = std::string(ZORVANE_SOURCE_DIR) + "/tests/battle/replays/";

Replay sample(size_t moves) {
    Replay r;
    r.mode = 1;
    r.seed = 123456789;
    r.version = gameVersion();
    r.designWidth = 540;
    r.designHeight = 1170;
    r.when = 1798210845;
    r.result = 4321;
    r.endFrame = static_cast<uint32_t>(moves + 500);
    // A finger that sweeps the screen at a drag's pace, turning at the edges, the way players and the
    // autopilot steer; a second finger tapping now and then; a keyboard's own finger id.
    float x = 270, dx = 10.5f;
    r.touches.push_back({10, P::Began, 0, {x, 180}});
    for (size_t i = 0; i < moves; ++i) {
        x += dx;
        if (x > 500 || x < 40) dx = -dx;
        r.touches.push_back({static_cast<uint32_t>(11 + i), P::Moved, 0, {snapToReplayGrid(x), 180}});
        if (i % 300 == 0) {
            r.touches.push_back({static_cast<uint32_t>(11 + i), P::Began, 1, {40, 900}});
            r.touches.push_back({static_cast<uint32_t>(11 + i), P::Ended, 1, {40, 900}});
        }
        if (i % 300 == 5) r.checks.push_back({static_cast<uint32_t>(11 + i), static_cast<uint32_t>(i * 2654435761u)});
    }
    r.touches.push_back({static_cast<uint32_t>(moves + 20), P::Ended, 0, {snapToReplayGrid(x), 180}});
    r.touches.push_back({static_cast<uint32_t>(moves + 400), P::Began, KeyControls::kTapTouch, {-3.5f, 2000.25f}});
    return r;
}

// A small battle touching every part of the form: a new finger, steady moves in the same and the
// next frame, a turn, a second finger, a long pause, a cancel, a negative id and place.
Replay small() {
    Replay r;
    r.mode = 0;
    r.seed = 0xA1B2C3D4u;
    r.version = "1.2.3";
    r.designWidth = 540;
    r.designHeight = 960;
    r.when = 1798210845;
    r.result = 604;
    r.endFrame = 5000;
    r.touches = {
        {3, P::Began, 0, {270, 180}},           {4, P::Moved, 0, {272.5f, 181}},
        {5, P::Moved, 0, {274.75f, 182.0625f}}, {5, P::Moved, 0, {277, 183}},
        {9, P::Moved, 0, {250, 150}},           {9, P::Began, 1, {40, 900}},
        {300, P::Ended, 1, {40, 900}},          {301, P::Cancelled, 0, {-3.5f, 2000.25f}},
        {4000, P::Began, -7, {0, 0}},
    };
    r.rules = 2;
    r.checks = {{0, 0xDEADBEEFu}, {300, 0x01020304u}, {4000, 7}};
    return r;
}

TEST(ReplayFormat, KeepsEveryTouchAndATenMinuteBattleStaysSmall) {
    const Replay tenMinutes = sample(10 * 60 * 60);
    const std::string bytes = encodeReplay(tenMinutes);
    EXPECT_LT(bytes.size(), 64u * 1024) << "a ten-minute battle with a finger moving every frame";
    ReplayRead back = decodeReplay(bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(back.replay == tenMinutes);
    EXPECT_EQ(encodeReplay(back.replay), bytes);
}

// A finger moving at a changing pace lands anywhere around its predicted place: each offset the
// one-byte form holds costs one byte, and every other still comes back exactly.
TEST(ReplayFormat, EverySteadyOffsetOnBothAxesComesBackExactly) {
    const auto moved = [](int ox, int oy, uint32_t step) {
        Replay r = small();
        r.touches = {{10, P::Began, 4, {100, 200}}, {11, P::Moved, 4, {101.5f, 199}}};
        // Predicted: one more step of (1.5, -1); the offset in sixteenths on top.
        r.touches.push_back({11 + step, P::Moved, 4, {103 + ox / 16.0f, 198 + oy / 16.0f}});
        return r;
    };
    const size_t steady = encodeReplay(moved(0, 0, 1)).size();
    for (uint32_t step : {0u, 1u})
        for (int ox = -9; ox <= 9; ++ox)
            for (int oy = -9; oy <= 9; ++oy) {
                const Replay r = moved(ox, oy, step);
                const std::string bytes = encodeReplay(r);
                ReplayRead back = decodeReplay(bytes);
                ASSERT_TRUE(back.ok()) << ox << "," << oy << " step " << step << ": " << back.error;
                ASSERT_TRUE(back.replay == r) << ox << "," << oy << " step " << step;
                const bool oneByte = ox >= -4 && ox <= 3 && oy >= -4 && oy <= 3;
                EXPECT_EQ(bytes.size() == steady, oneByte) << ox << "," << oy << " step " << step;
            }
}

// The bytes of a small battle, kept: a change of byte order, field or packing fails here, and a
// file of the first format (no rules version, no checks) still reads as it did.
TEST(ReplayFormat, ASmallBattleHasTheseExactBytesAndTheFirstFormatStillReads) {
    const std::string kept = readFile(kFixtures + "small-format2.zrpl");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(encodeReplay(small()), kept);
    ReplayRead back = decodeReplay(kept);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(back.replay == small());

    const std::string first = readFile(kFixtures + "small-format1.zrpl");
    ASSERT_EQ(first.substr(0, 5), std::string("ZRPL\x01", 5));
    ReplayRead old = decodeReplay(first);
    ASSERT_TRUE(old.ok()) << old.error;
    Replay expected = small();
    expected.rules = 1;
    expected.checks.clear();
    EXPECT_TRUE(old.replay == expected);
}

// What the reader refuses, the writer never writes: a battle out of order still makes a file that
// reads (a touch back in time keeps its predecessor's frame, a check that does not rise is left out).
TEST(ReplayFormat, ABattleOutOfOrderStillWritesAFileThatReads) {
    Replay r = small();
    r.touches[4].frame = 2;
    r.checks = {{10, 1}, {10, 2}, {5, 3}, {20, 4}};
    ReplayRead back = decodeReplay(encodeReplay(r));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.replay.touches[4].frame, r.touches[3].frame);
    EXPECT_EQ(back.replay.checks, (std::vector<ReplayCheck>{{10, 1}, {20, 4}}));
}

// --- bad files ---------------------------------------------------------------------------------

// Writes a body field by field the way the format lays it out, so each fault below is one field.
struct Body {
    std::string b;
    Body& u8(uint32_t v) {
        b.push_back(char(v & 0xFF));
        return *this;
    }
    Body& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
        return *this;
    }
    Body& var(uint64_t v) {
        for (; v >= 0x80; v >>= 7) u8(uint32_t(v) | 0x80);
        return u8(uint32_t(v));
    }
    Body& svar(int64_t v) { return var((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    Body& raw(const std::string& s) {
        b += s;
        return *this;
    }
    // The head as small() has it, with the given mode, width, version and rules; then the count.
    static Body head(int64_t mode, int64_t width, const std::string& version, uint64_t rules, uint64_t touches) {
        Body h;
        h.u8(uint32_t(version.size())).raw(version).svar(mode).u32(7).svar(width).svar(960);
        for (int i = 0; i < 8; ++i) h.u8(0);
        return std::move(h.svar(604).var(5000).var(rules).var(touches));
    }
    static Body head(uint64_t touches) { return head(0, 540, "1.2.3", 2, touches); }
    std::string file(uint8_t format = 2) const { return sealReplay(format, b); }
};

// Touch heads: new finger (slot code 3) that began, with no frame step.
constexpr uint32_t kBeganNew = 0x0C;

TEST(ReplayFormat, RefusesEachKindOfBadFileWithItsOwnLine) {
    const std::string good = encodeReplay(sample(200));
    auto with = [&](size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    std::string hostile = good;
    hostile[5] = '\xf0', hostile[6] = '\xff', hostile[7] = '\xff', hostile[8] = '\x7f';
    // One finger that began at (0, 0) and moves steadily: a sound body to break one field of.
    const Body oneFinger = std::move(Body::head(2).u8(kBeganNew).svar(0).svar(0).svar(0).u8(0x80 | 4 << 4 | 4 << 1));
    ASSERT_TRUE(decodeReplay(Body(oneFinger).var(0).file()).ok()) << decodeReplay(Body(oneFinger).var(0).file()).error;
    // A finger that began ten frames in; its next step wraps around to frame 5 unless checked.
    const Body tenFramesIn = std::move(Body::head(2).u8(kBeganNew | 7 << 4).svar(0).var(10).svar(0).svar(0));
    const int64_t far = int64_t(1) << 23;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a Zorvane replay"},
        {"another file", "PK\x03\x04 not a replay at all", "not a Zorvane replay"},
        {"cut in the head", good.substr(0, 6), "cut short"},
        {"cut in the touches", good.substr(0, good.size() / 2), "cut short"},
        {"cut before the checksum", good.substr(0, good.size() - 1), "cut short"},
        {"bytes after the end", good + "x", "bytes after its end"},
        {"a newer format", with(4, 3), "of format 3, newer than this game reads"},
        {"a damaged touch", with(good.size() / 2, char(good[good.size() / 2] ^ 0x10)), "checksum does not match"},
        {"a damaged checksum", with(good.size() - 2, char(good[good.size() - 2] ^ 1)), "checksum does not match"},
        {"a hostile length field", hostile, "beyond any battle"},
        {"a head cut inside the body", Body().u8(9).raw("1.2").file(), "its head does not read"},
        {"escape codes in the version", Body::head(0, 540, "1.0\x1b[2J", 2, 0).var(0).file(), "not printable"},
        {"no such mode", Body::head(2, 540, "1.0", 2, 0).var(0).file(), "no battle mode 2"},
        {"a negative mode", Body::head(-1, 540, "1.0", 2, 0).var(0).file(), "no battle mode -1"},
        {"no such screen", Body::head(0, 0, "1.0", 2, 0).var(0).file(), "no screen of 0 x 960"},
        {"no such rules", Body::head(0, 540, "1.0", 0, 0).var(0).file(), "no rules version 0"},
        {"a touch count beyond the body", Body::head(1000).u8(kBeganNew).svar(0).svar(0).svar(0).var(0).file(),
         "its touch count does not fit"},
        {"a touch count above its touches", Body::head(3).u8(kBeganNew).svar(0).svar(0).svar(0).u8(0x89).var(0).file(),
         "its touches end before its touch count"},
        {"a touch count below its touches", Body(oneFinger).var(0).u8(0x89).file(), "bytes follow its last check"},
        {"a steady move before any finger", Body::head(1).u8(0x89).var(0).file(),
         "touch 1 moves a finger before any finger touched"},
        {"a finger slot before any finger", Body::head(1).u8(0x04).svar(0).svar(0).var(0).file(),
         "touch 1 names finger slot 1 before any finger took it"},
        {"a slot no finger took yet",
         Body::head(2).u8(kBeganNew).svar(0).svar(0).svar(0).u8(0x08).svar(0).svar(0).var(0).file(),
         "touch 2 names finger slot 2 before any finger took it"},
        {"a place beyond any screen", Body::head(1).u8(kBeganNew).svar(0).svar(far + 1).svar(0).var(0).file(),
         "touch 1 is at a place beyond any screen"},
        // Unchecked, the sum with the prediction overflows (the sanitizer builds see it).
        {"an offset that overflows",
         Body::head(2).u8(kBeganNew).svar(0).svar(far).svar(0).u8(0x01).svar(INT64_MAX).svar(0).var(0).file(),
         "touch 2 is at a place beyond any screen"},
        {"frames past the last",
         Body::head(2).u8(kBeganNew | 7 << 4).svar(0).var(0xFFFFFFFFu).svar(0).svar(0).u8(0x89 & ~1).var(0).file(),
         "touch 2 comes after the last frame a battle can reach"},
        {"frames running backwards",
         Body(tenFramesIn).u8(0x01 | 7 << 4).var(UINT64_MAX - 4).svar(0).svar(0).var(0).file(),
         "touch 2 comes after the last frame a battle can reach"},
        {"a finger id beyond any", Body::head(1).u8(kBeganNew).svar(int64_t(1) << 40).svar(0).svar(0).var(0).file(),
         "touch 1 names no finger"},
        {"a check count beyond the body", Body(oneFinger).var(9).u8(1).u32(5).file(), "its check count does not fit"},
        {"checks out of order", Body(oneFinger).var(2).var(5).u32(1).var(0).u32(2).file(),
         "state check 2 is out of order"},
        {"a touch spelt out that one byte holds",
         Body::head(2).u8(kBeganNew).svar(0).svar(0).svar(0).u8(0x01 | 1 << 4).svar(0).svar(0).var(0).file(),
         "not in the form this game writes"},
        {"a check count with a needless byte", Body::head(0).raw(std::string("\x80\x00", 2)).file(),
         "not in the form this game writes"},
    };
    for (const auto& c : cases) {
        ReplayRead r = decodeReplay(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what;
        EXPECT_TRUE(r.replay == Replay()) << c.what << ": nothing of a refused file is kept";
    }
}

// The head alone, for lists: all but the touches and the checks, and a file or a head that the
// whole read refuses is refused with the same line.
TEST(ReplayFormat, TheHeadAloneGivesAllButTheTouchesAndRefusesABadFileOrHead) {
    Replay r = sample(3000);
    r.checks = {{60, 7}, {120, 9}};
    const std::string good = encodeReplay(r);
    const ReplayRead head = decodeReplayHead(good);
    ASSERT_TRUE(head.ok()) << head.error;
    Replay expected = r;
    expected.touches.clear();
    expected.checks.clear();
    EXPECT_TRUE(head.replay == expected);
    EXPECT_EQ(head.replay.endFrame, 3500u);
    std::string badSum = good;
    badSum[good.size() - 2] = char(badSum[good.size() - 2] ^ 1);
    for (const std::string& bad : {std::string(), good.substr(0, good.size() / 2), badSum,
                                   Body::head(2, 540, "1.0", 2, 0).var(0).file(),
                                   Body::head(0, 0, "1.0", 2, 0).var(0).file(),
                                   Body::head(1000).u8(kBeganNew).svar(0).svar(0).svar(0).var(0).file()}) {
        const ReplayRead whole = decodeReplay(bad), h = decodeReplayHead(bad);
        ASSERT_FALSE(whole.ok());
        EXPECT_EQ(h.error, whole.error);
        EXPECT_TRUE(h.replay == Replay());
    }
}

TEST(ReplayFormat, AFileOfTheLargestSizeIsAcceptedUnreadAndOneByteMoreIsNot) {
    EXPECT_EQ(replaySizeProblem(Replay::kLargestFile), "");
    EXPECT_NE(replaySizeProblem(Replay::kLargestFile + 1ull).find("more than any battle needs"), std::string::npos);
    // The largest body decodes: the head's limit and the file's agree.
    EXPECT_EQ(Replay::kLargestFile, Replay::kLargestBody + 4 + 1 + 4 + 4);
}

}  // namespace
