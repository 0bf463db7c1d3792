// Which deflater the headless frames use: zlib's and libdeflate's fastest levels on the rows of a
// busy battle frame, as the PNG writer hands them over (RGB, every row unfiltered). libdeflate is
// opened at run time, so that bench/compare can build these sources against a commit that did not
// link it yet.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <zlib.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Driver.h"
#include "cli/Options.h"
#include "engine/Texture.h"

namespace {

// The rows of the battle at frame 1300 of the seeded autopilot run.
const std::vector<uint8_t>& frameRows() {
    static const std::vector<uint8_t> rows = [] {
        const std::string path = "/tmp/zorvane-bench-deflate-" + std::to_string(::getpid()) + ".png";
        Options o;
        o.headless = o.autoplay = o.seedGiven = true;
        o.seed = 1;
        o.frames = 1300;
        o.screenshot = path;
        o.resources = ZORVANE_RESOURCES;
        std::ostringstream quiet;
        Driver(o).run(quiet);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        std::vector<uint8_t> out;
        auto t = engine::Texture::decode(bytes, "frame");
        if (!t) return out;
        const std::vector<uint8_t>& px = t->getPixels();
        for (int y = 0; y < t->getHeight(); ++y) {
            out.push_back(0);
            for (int x = 0; x < t->getWidth(); ++x)
                for (int k = 0; k < 3; ++k)
                    out.push_back(px[(size_t(y) * size_t(t->getWidth()) + size_t(x)) * 4 + size_t(k)]);
        }
        return out;
    }();
    return rows;
}

void BM_FrameDeflateZlib(benchmark::State& state) {
    const auto& rows = frameRows();
    std::vector<uint8_t> out(compressBound(uLong(rows.size())));
    uLongf n = 0;
    for (auto _ : state) {
        n = uLongf(out.size());
        compress2(out.data(), &n, rows.data(), uLong(rows.size()), Z_BEST_SPEED);
    }
    state.SetLabel("ms to deflate a battle frame's rows, zlib level 1 (" + std::to_string(n / 1024) + " KiB)");
}
BENCHMARK(BM_FrameDeflateZlib)->Unit(benchmark::kMillisecond);

void BM_FrameDeflateLibdeflate(benchmark::State& state) {
    void* lib = dlopen("libdeflate.so.0", RTLD_NOW);
    using Alloc = void* (*)(int);
    using Bound = size_t (*)(void*, size_t);
    using Compress = size_t (*)(void*, const void*, size_t, void*, size_t);
    using Free = void (*)(void*);
    auto alloc = lib ? reinterpret_cast<Alloc>(dlsym(lib, "libdeflate_alloc_compressor")) : nullptr;
    auto bound = lib ? reinterpret_cast<Bound>(dlsym(lib, "libdeflate_zlib_compress_bound")) : nullptr;
    auto compress = lib ? reinterpret_cast<Compress>(dlsym(lib, "libdeflate_zlib_compress")) : nullptr;
    auto release = lib ? reinterpret_cast<Free>(dlsym(lib, "libdeflate_free_compressor")) : nullptr;
    if (!alloc || !bound || !compress || !release) {
        state.SkipWithError("no libdeflate.so.0");
        for (auto _ : state) {
        }
        return;
    }
    const auto& rows = frameRows();
    void* c = alloc(1);
    std::vector<uint8_t> out(bound(c, rows.size()));
    size_t n = 0;
    for (auto _ : state) n = compress(c, rows.data(), rows.size(), out.data(), out.size());
    release(c);
    state.SetLabel("ms to deflate a battle frame's rows, libdeflate level 1 (" + std::to_string(n / 1024) + " KiB)");
}
BENCHMARK(BM_FrameDeflateLibdeflate)->Unit(benchmark::kMillisecond);

}  // namespace
