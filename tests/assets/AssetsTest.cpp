// The shipped resources: every picture and sound the game names is there and readable, the atlas
// holds every frame at the size the game's layout and hit rules are built on, and the scrolling
// backgrounds repeat so that stacked copies join.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/FrameCache.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"

using namespace engine;

namespace {

constexpr int kDesignWidth = 540;
constexpr int kWindowHeight = 960;
constexpr int kPeriod = 1198;  // the background's height less the 2 points of overlap

struct Picture {
    const char* name;
    int width, height;  // 0: any size
};

const Picture kPictures[] = {
    {"firstload.jpg", 540, 1200},
    {"welcomebg.jpg", 540, 1200},
    {"logoWord.png", 0, 0},
    {"fight1.png", 300, 80},
    {"fight2.png", 300, 80},
    {"fight2_1.png", 300, 80},
    {"fight2_2.png", 300, 80},
    {"set1.png", 80, 80},
    {"set2.png", 80, 80},
    {"exit1.png", 80, 80},
    {"exit2.png", 80, 80},
    {"share1.png", 80, 80},
    {"share2.png", 80, 80},
    {"setLayerBg.png", 480, 300},
    {"fr_set.png", 64, 32},
    {"chose_set.png", 0, 0},
    {"bg1.png", 540, 1200},
    {"bg2.png", 540, 1200},
    {"star1.png", 540, 1200},
    {"diji1_1.png", 60, 46},
    {"diji2_1.png", 90, 110},
    {"diji3_1.png", 170, 250},
    {"normalpause.png", 48, 48},
    {"presspause.png", 48, 48},
    {"scorebg.png", 260, 56},
    {"number.png", 220, 30},
    {"number2.png", 320, 44},
    {"number_green.png", 320, 44},
    {"km.png", 0, 0},
    {"gamestore.png", 500, 560},
    {"btnback1.png", 160, 56},
    {"btnback2.png", 160, 56},
    {"showshare1.png", 160, 56},
    {"showshare2.png", 160, 56},
    {"starPf.png", 30, 30},
    {"starPf_an.png", 30, 30},
    {"shoot.png", 0, 0},
};

const char* const kMp3s[] = {
    "sound/game_music.mp3",           "sound/button.mp3",    "sound/enemy1_down.mp3", "sound/enemy3_down.mp3",
    "sound/big_spaceship_flying.mp3", "sound/game_over.mp3", "sound/get_bomb.mp3"};

struct Frame {
    const char* name;
    int width, height;
};

const Frame kFrames[] = {
    {"plane1.png", 100, 124}, {"plane2.png", 100, 124}, {"pb1.png", 100, 124},     {"pb2.png", 100, 124},
    {"pb3.png", 100, 124},    {"pb4.png", 100, 124},    {"word_wuqi.png", 0, 0},   {"word_anhei.png", 0, 0},
    {"zidan1.png", 10, 20},   {"zidan2.png", 12, 20},   {"diji1_1.png", 60, 46},   {"diji1_2.png", 60, 46},
    {"diji2_1.png", 90, 110}, {"diji2_2.png", 90, 110}, {"diji3_1.png", 170, 250}, {"diji3_2.png", 170, 250},
    {"b1.png", 60, 46},       {"b2.png", 60, 46},       {"b3.png", 60, 46},        {"b4.png", 60, 46},
    {"b5.png", 60, 46},       {"d2b1.png", 90, 110},    {"d2b2.png", 90, 110},     {"d2b3.png", 90, 110},
    {"d2b4.png", 90, 110},    {"d2b5.png", 90, 110},    {"d3b1.png", 170, 250},    {"d3b2.png", 170, 250},
    {"d3b3.png", 170, 250},   {"d3b4.png", 170, 250},   {"d3b5.png", 170, 250},    {"star.png", 24, 24},
    {"san1.png", 60, 80},     {"san2.png", 60, 80},     {"zd1.png", 60, 80},       {"zd2.png", 60, 80},
    {"zd3.png", 60, 80},      {"an1.png", 60, 80},      {"an2.png", 60, 80},       {"an3.png", 60, 80},
    {"boom.png", 64, 56},
};

class AssetsTest : public ::testing::Test {
protected:
    media_test::TempDir tmp;
    const DirectorySource resources{ZORVANE_RESOURCES};
    FileUtils files{tmp.path(), &resources};

    Ref<Texture> picture(const std::string& name) {
        std::string bytes;
        if (!files.getContents(name, bytes)) return {};
        return Texture::decode(bytes, name);
    }
};

bool rowsEqual(const Texture& a, int rowA, const Texture& b, int rowB) {
    const size_t stride = size_t(a.getWidth()) * 4;
    return a.getWidth() == b.getWidth() &&
           std::memcmp(a.getPixels().data() + rowA * stride, b.getPixels().data() + rowB * stride, stride) == 0;
}

TEST_F(AssetsTest, EveryPictureAndSoundIsThereAndReadable) {
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        Ref<Texture> t = picture(p.name);
        ASSERT_TRUE(t) << "missing or not a picture";
        if (p.width) {
            EXPECT_EQ(t->getWidth(), p.width);
            EXPECT_EQ(t->getHeight(), p.height);
        }
    }

    // The scroll stacks copies 2 points apart and wraps them in either order (bg1 over bg2, bg2
    // over bg1, star1 over star1): each picture repeats every 1198 rows and the two backgrounds
    // share their edge rows.
    Ref<Texture> bg1 = picture("bg1.png"), bg2 = picture("bg2.png"), stars = picture("star1.png");
    ASSERT_TRUE(bg1 && bg2 && stars);
    for (Texture* t : {bg1.get(), bg2.get(), stars.get()}) {
        SCOPED_TRACE(t->getKey());
        EXPECT_EQ(t->getWidth(), kDesignWidth);
        EXPECT_EQ(t->getHeight(), bg1->getHeight());
        EXPECT_TRUE(rowsEqual(*t, 0, *t, kPeriod));
        EXPECT_TRUE(rowsEqual(*t, 1, *t, kPeriod + 1));
    }
    for (int row : {0, 1, 2, 100, kPeriod - 100, kPeriod - 1, kPeriod + 1}) {
        EXPECT_TRUE(rowsEqual(*bg1, row, *bg2, row)) << "row " << row;
    }

    // Sounds: MP3 (an ID3 tag or an MPEG frame sync) and the looping shot as PCM WAVE at 44.1 kHz
    // whose first and last samples sit on zero, so the loop does not click.
    for (const char* name : kMp3s) {
        SCOPED_TRACE(name);
        std::string b;
        ASSERT_TRUE(files.getContents(name, b));
        ASSERT_GT(b.size(), 1000u);
        const auto u0 = uint8_t(b[0]), u1 = uint8_t(b[1]);
        EXPECT_TRUE(b.compare(0, 3, "ID3") == 0 || (u0 == 0xFF && (u1 & 0xE0) == 0xE0));
    }
    std::string wav;
    ASSERT_TRUE(files.getContents("sound/bullet.wav", wav));
    ASSERT_GT(wav.size(), 44u + 1000u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 4, "WAVE"), 0);
    uint16_t format, bits;
    uint32_t rate;
    std::memcpy(&format, wav.data() + 20, 2);
    std::memcpy(&rate, wav.data() + 24, 4);
    std::memcpy(&bits, wav.data() + 34, 2);
    EXPECT_EQ(format, 1);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 16);
    int16_t first, last;
    std::memcpy(&first, wav.data() + 44, 2);
    std::memcpy(&last, wav.data() + wav.size() - 2, 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(AssetsTest, AtlasHoldsEveryFrameAtItsSize) {
    TextureCache textures(files);
    FrameCache frames(files, textures);
    ASSERT_TRUE(frames.addSpriteFramesWithFile("shoot.plist"));
    Texture* sheet = textures.getTextureForKey("shoot.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(sheet->isPlaceholder());

    for (const Frame& f : kFrames) {
        SCOPED_TRACE(f.name);
        SpriteFrame* frame = frames.getSpriteFrameByName(f.name);
        ASSERT_NE(frame, nullptr);
        const Size size = frame->getOriginalSize();
        if (f.width) {
            EXPECT_EQ(size, Size(f.width, f.height));
        }
        EXPECT_LT(size.width, kDesignWidth);  // spawn columns need room
        const Rect& r = frame->getRect();
        EXPECT_GE(r.getMinX(), 0);
        EXPECT_GE(r.getMinY(), 0);
        EXPECT_LE(r.getMaxX(), sheet->getWidth());
        EXPECT_LE(r.getMaxY(), sheet->getHeight());
    }

    // At least 2 transparent pixels between frames, so filtering never bleeds a neighbour in.
    for (const Frame& a : kFrames) {
        for (const Frame& b : kFrames) {
            if (&a == &b) continue;
            const Rect& ra = frames.getSpriteFrameByName(a.name)->getRect();
            const Rect& rb = frames.getSpriteFrameByName(b.name)->getRect();
            const bool apart = ra.getMaxX() + 2 <= rb.getMinX() || rb.getMaxX() + 2 <= ra.getMinX() ||
                               ra.getMaxY() + 2 <= rb.getMinY() || rb.getMaxY() + 2 <= ra.getMinY();
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }
    }

    // The plane's hit rectangle takes 60 x 70 off its frame, and the clamp needs it inside the window.
    for (const char* name : {"plane1.png", "plane2.png"}) {
        const Size s = frames.getSpriteFrameByName(name)->getOriginalSize();
        EXPECT_GT(s.width, 60);
        EXPECT_GT(s.height, 70);
        EXPECT_LT(s.width, kDesignWidth);
        EXPECT_LT(s.height, kWindowHeight);
    }

    // Enemies start from the image file and then animate with the atlas frames: same size.
    for (const char* name : {"diji1_1.png", "diji2_1.png", "diji3_1.png"}) {
        Ref<Texture> file = picture(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(frames.getSpriteFrameByName(name)->getOriginalSize(), Size(file->getWidth(), file->getHeight()))
            << name;
    }
}

}  // namespace

namespace {

float luminance(const uint8_t* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

// An unlit rating star is still plain to see on the results panel: its body stands far above the
// panel's fill where the star row lies (panel row 235: design y H/2 + 45 on the centred panel).
TEST_F(AssetsTest, UnlitStarsStandOutOnTheResultsPanel) {
    Ref<Texture> star = picture("starPf_an.png"), panel = picture("gamestore.png");
    ASSERT_TRUE(star && panel);
    std::vector<float> body;
    for (int y = 0; y < star->getHeight(); ++y)
        for (int x = 0; x < star->getWidth(); ++x)
            if (const uint8_t* p = media_test::pixelAt(*star, x, y); p[3] > 200) body.push_back(luminance(p));
    ASSERT_GT(body.size(), 100u);
    std::sort(body.begin(), body.end());
    for (int x : {65, 165, 265}) {  // under the first, third and fifth star
        SCOPED_TRACE(x);
        EXPECT_GE(body[body.size() / 2] - luminance(media_test::pixelAt(*panel, x, 235)), 100.f);
    }
}

}  // namespace
