#pragma once
// A battle's score or distance at every frame, kept as the frames at which it changed. Recorded as
// a battle is played and kept with it in the list of best battles, it lets a later battle be raced
// against that one exactly, frame for frame, without playing it again.
#include <cstdint>
#include <string>
#include <vector>

struct PacePoint {
    uint32_t frame = 0;
    int32_t value = 0;
    bool operator==(const PacePoint& o) const { return frame == o.frame && value == o.value; }
};

class PaceLine {
public:
    // The value at `frame`; frames must not go back. A repeated value adds nothing.
    void record(uint32_t frame, int32_t value);
    // The value the battle had at `frame`: its last change at or before it (0 before the first).
    // Past the battle's end it stays at its last value.
    int32_t valueAt(uint32_t frame) const;
    bool empty() const { return points_.empty(); }
    const std::vector<PacePoint>& points() const { return points_; }

    // Bytes for the store: each change as the frame step and the value step. Empty bytes, or bytes
    // that do not read as a rising line, give an empty line.
    std::string encode() const;
    static PaceLine decode(const std::string& bytes);

private:
    std::vector<PacePoint> points_;
};

// What the pace line says, for a difference `lead` (this battle's value less the best's):
// "+12 on your best", "-3 on your best", "level with your best".
std::string paceText(int32_t lead);
