#pragma once
// PNG encoding of the headless frames: 8-bit RGB, every row unfiltered, deflated by libdeflate at
// its fastest level. A frame is written once and read by tools, so speed beats size: libdeflate's
// fastest level is quicker than zlib's and gives smaller files (bench/RESULTS.md), and on this
// game's art unfiltered rows deflate as small as filtered ones without the filtering.
#include <cstdint>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace platform::headless {

class PngWriter {
public:
    PngWriter();
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // The rows for a width x height picture: each row one filter byte (0) and then width RGB
    // triples. rowPixels(y) is where row y's pixels go.
    void resize(int width, int height);
    uint8_t* rowPixels(int y) { return rows_.data() + size_t(y) * rowBytes() + 1; }
    size_t rowBytes() const { return size_t(width_) * 3 + 1; }

    // The whole file for the rows as they are; false when the deflater fails.
    bool encode(std::string& png);

private:
    ::libdeflate_compressor* deflater_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rows_, deflated_;
};

}  // namespace platform::headless
