// Decoding and the texture cache: real pictures keep their sizes and pixels, anything else becomes
// the checker placeholder with one log line naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <unistd.h>
#include <filesystem>
#include "engine/ResourceSource.h"
#include "engine/Stage.h"
#include "engine/JpegImage.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"
#include "platform/headless/HeadlessHost.h"

using namespace engine;
using media_test::TempDir;

namespace {

struct TextureCacheTest : media_test::HostTest {
    TextureCache& cache() { return host->stage().getTextureCache(); }
};

TEST_F(TextureCacheTest, DecodesPngWithItsSizeAndPixels) {
    std::vector<uint8_t> px = media_test::solid(3, 2, 10, 20, 30);
    px[4 * 5 + 0] = 200;  // bottom-right pixel differs, to see the row order
    ASSERT_TRUE(media_test::writePng(res.file("pics/a.png"), 3, 2, px));

    Texture* t = cache().addImage("pics/a.png");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(t->getWidth(), 3);
    EXPECT_EQ(t->getHeight(), 2);
    EXPECT_EQ(t->getKey(), "pics/a.png");
    EXPECT_EQ(media_test::pixelAt(*t, 0, 0)[0], 10);
    EXPECT_EQ(media_test::pixelAt(*t, 2, 1)[0], 200);
    EXPECT_EQ(media_test::pixelAt(*t, 2, 1)[3], 255);
    // Loaded once: the same texture comes back, and the key finds it.
    EXPECT_EQ(cache().addImage("pics/a.png"), t);
    EXPECT_EQ(cache().getTextureForKey("pics/a.png"), t);
    EXPECT_EQ(cache().getTextureForKey("pics/b.png"), nullptr);
}

// Once uploaded a picture's pixels may go; asked for again they come back from the file as they
// were. Pixels made in memory have no file and stay.
TEST_F(TextureCacheTest, LetGoPixelsAreDecodedAgainFromTheFile) {
    std::vector<uint8_t> px = media_test::solid(4, 3, 10, 20, 30);
    px[4 * 7 + 1] = 99;
    ASSERT_TRUE(media_test::writePng(res.file("pics/again.png"), 4, 3, px));
    Texture* t = cache().addImage("pics/again.png");
    const std::vector<uint8_t> first = t->getPixels();
    t->releasePixels();
    EXPECT_EQ(t->getPixels(), first);
    EXPECT_EQ(t->getWidth(), 4);

    auto made = Texture::createWithPixels(1, 1, {1, 2, 3, 4}, "made");
    made->releasePixels();
    EXPECT_EQ(made->getPixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(TextureCacheTest, MissingOrUndecodableGivesPlaceholderAndOneLogLine) {
    media_test::writeFile(res.file("broken.png"), "this is not a picture");
    for (const char* name : {"nowhere.png", "broken.png"}) {
        SCOPED_TRACE(name);
        Texture* t = cache().addImage(name);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_EQ(t->getWidth(), 32);
        EXPECT_EQ(t->getHeight(), 32);
        EXPECT_EQ(t->getKey(), name);
        // Magenta-and-black checker: opposite corners of one cell pair differ.
        const uint8_t* a = media_test::pixelAt(*t, 0, 0);
        const uint8_t* b = media_test::pixelAt(*t, 8, 0);
        EXPECT_EQ((std::vector<int>{a[0], a[1], a[2], a[3]}), (std::vector<int>{255, 0, 255, 255}));
        EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{0, 0, 0, 255}));
        EXPECT_EQ(media_test::logLinesNaming(std::string("'") + name + "'"), 1);
        // Cached under the name: asking again neither reloads nor logs.
        EXPECT_EQ(cache().addImage(name), t);
        EXPECT_EQ(media_test::logLinesNaming(name), 0);
    }
}

// A refusal before decoding names its reason: missing, not a file, or too large to be read at all.
TEST_F(TextureCacheTest, UnreadablePictureSaysWhy) {
    const std::string big = res.file("big.png");
    media_test::writeFile(big, "x");
    ASSERT_EQ(::truncate(big.c_str(), off_t(engine::DirectorySource::kMaxBytes) + (1 << 20)), 0);  // sparse
    std::filesystem::create_directories(res.file("folder.png"));
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"big.png", "65 MiB, larger than the 64 MiB a resource may have"},
                 {"folder.png", "not a regular file"},
                 {"nowhere.png", "missing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(cache().addImage(c.name)->isPlaceholder());
        EXPECT_EQ(media_test::logLinesNaming(std::string("'") + c.name + "' (" + c.why + ")"), 1);
    }
}

TEST(TextureTest, IdsAreUniqueAndIncreasing) {
    auto a = Texture::createWithPixels(1, 1, {1, 2, 3, 4}, "a");
    auto b = Texture::placeholder("b");
    auto c = Texture::createWithPixels(1, 1, {1, 2, 3, 4}, "a");
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a->getId(), b->getId());
    EXPECT_LT(b->getId(), c->getId());
}

// A PNG header alone (the decoder reads the size from it): signature, then an IHDR chunk.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string b("\x89PNG\r\n\x1a\n", 8);
    auto be = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xff);
    };
    be(13);
    b += "IHDR";
    be(w);
    be(h);
    b += std::string("\x08\x06\x00\x00\x00", 5);
    be(0);  // CRC, not checked
    return b;
}

// Each refusal says why, in its own words: no stale reason from an earlier picture.
TEST(TextureTest, RejectsWrongPixelCountNonPicturesAndOutsizedOnes) {
    EXPECT_FALSE(Texture::createWithPixels(2, 2, std::vector<uint8_t>(15), "short"));
    struct Case {
        std::string bytes, reason;
    };
    const Case cases[] = {
        {"", "empty"},
        {"GIF89a not supported here", "not a PNG"},
        {pngHeader(16000, 16000), "16000 x 16000"},
        {pngHeader(4097, 1), "more than 4096"},
        // Found by fuzzing: a chunk claiming 2 GB in a small file, an empty first image data chunk.
        {pngHeader(4, 4) + std::string("\x7f\xff\xff\xff", 4) + "IDAT" + "xxxx", "a chunk longer than the file"},
        {pngHeader(4, 4) + std::string(4, '\0') + "IDAT" + std::string(4, '\0') + std::string(4, '\0') + "IEND" +
             std::string(4, '\0'),
         "an empty image data chunk"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Texture::decode(c.bytes, "x", &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A JPEG made by libjpeg's own encoder at full quality and colour resolution, so that decoded
// pixels are within a level or two of these.
// Grey when `components` is 1; a progressive file of those scans when `script` has any.
std::string encodeJpeg(int w, int h, const std::vector<uint8_t>& rgb, int components = 3,
                       const std::vector<jpeg_scan_info>& script = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * size_t(w) * size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

TEST(TextureTest, DecodesJpegAndRefusesDamagedOrOutsizedOnes) {
    std::vector<uint8_t> rgb(3 * 2 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 10, rgb[i + 1] = 20, rgb[i + 2] = 30;
    rgb[3 * 5 + 0] = 200;  // bottom-right pixel differs, to see the row order
    const std::string jpeg = encodeJpeg(3, 2, rgb);
    // Read by its content, whatever the name says.
    std::string why;
    Ref<Texture> t = Texture::decode(jpeg, "named.png", &why);
    ASSERT_TRUE(t) << why;
    EXPECT_EQ(t->getWidth(), 3);
    EXPECT_EQ(t->getHeight(), 2);
    const uint8_t* first = media_test::pixelAt(*t, 0, 0);
    const uint8_t* last = media_test::pixelAt(*t, 2, 1);
    EXPECT_NEAR(first[0], 10, 3);
    EXPECT_NEAR(first[2], 30, 3);
    EXPECT_EQ(first[3], 255);
    EXPECT_NEAR(last[0], 200, 3);

    // The frame header's height and width (after the marker, its length and the sample precision).
    const size_t frame = jpeg.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    std::string outsized = jpeg;
    outsized[frame + 5] = 0x00, outsized[frame + 6] = 0x04;  // 4 rows
    outsized[frame + 7] = 0x13, outsized[frame + 8] = 0x88;  // 5000 columns
    struct Case {
        std::string bytes, reason;
    };
    const Case cases[] = {
        {outsized, "5000 x 4 pixels, more than 4096"},
        {jpeg.substr(0, jpeg.size() - 8), "not a readable JPEG picture"},  // cut short in its data
        {std::string("\xff\xd8\xff\xe0", 4) + "JFIF", "not a readable JPEG picture"},
        {jpeg.substr(0, frame) + std::string("\xff\xd9", 2), "not a readable JPEG picture"},  // no frame at all
    };
    for (const Case& c : cases) {
        why.clear();
        EXPECT_FALSE(Texture::decode(c.bytes, "x.jpg", &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}

// A progressive grey 8 x 8 JPEG of exactly `scans` scans: the DC in one, then each AC coefficient in
// a band of its own, the first `twice` of them in two passes (a first and a refinement).
std::string progressiveJpeg(int scans) {
    const int twice = scans - 64;  // 1 + 63 scans at the least
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k <= 63; ++k) {
        if (k <= twice) {
            script.push_back({1, {0}, k, k, 0, 1});
            script.push_back({1, {0}, k, k, 1, 0});
        } else {
            script.push_back({1, {0}, k, k, 0, 0});
        }
    }
    std::vector<uint8_t> grey(64);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t((i % 8) * 30 + (i / 8) * 3);
    return encodeJpeg(8, 8, grey, 1, script);
}

// The decoder's limits hold at exactly their edge: a picture as wide or as tall as the largest side
// allowed decodes, one pixel more is too large; a file of 100 scans decodes, one of 101 is refused.
TEST(TextureTest, JpegLimitsHoldAtTheirEdge) {
    const std::vector<uint8_t> rgb(3 * 2 * 3, 90);
    const std::string wide = encodeJpeg(3, 2, rgb), tall = encodeJpeg(2, 3, rgb);
    for (const std::string* bytes : {&wide, &tall}) {
        JpegImage out;
        std::string why;
        EXPECT_EQ(decodeJpeg(*bytes, 3, out, why), JpegImage::Result::Decoded) << why;
        EXPECT_EQ(out.rgba.size(), 3u * 2u * 4u);
        EXPECT_EQ(decodeJpeg(*bytes, 2, out, why), JpegImage::Result::TooLarge);
        EXPECT_TRUE(out.rgba.empty());
    }
    for (const auto& [scans, decodes] : {std::pair{100, true}, {101, false}}) {
        JpegImage out;
        std::string why;
        EXPECT_EQ(decodeJpeg(progressiveJpeg(scans), 64, out, why),
                  decodes ? JpegImage::Result::Decoded : JpegImage::Result::Refused)
            << scans << " scans: " << why;
        if (!decodes) {
            EXPECT_NE(why.find("more than 100 scans"), std::string::npos) << why;
        }
    }
}

}  // namespace
