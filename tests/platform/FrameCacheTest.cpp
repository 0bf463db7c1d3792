// The property-list atlas: formats 2 and 3 give the same frames (rects, rotation, offsets,
// original sizes), aliases resolve, and broken input is refused with a log line.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <vector>

#include "engine/FrameCache.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Texture.h"
#include "platform/MediaFixtures.h"
#include "platform/headless/HeadlessHost.h"

using namespace engine;
using media_test::TempDir;

namespace {

std::string plist(const std::string& frames, const std::string& metadata) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>\n";
}

std::string frame2(const char* name, const char* rect, const char* offset, bool rotated, const char* source) {
    return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "<key>sourceColorRect</key><string>{{0,0},{1,1}}</string>" +
           "<key>sourceSize</key><string>" + source + "</string></dict>";
}

std::string frame3(const char* name, const char* rect, const char* size, const char* offset, bool rotated,
                   const char* source, const char* alias = nullptr) {
    return std::string("<key>") + name + "</key><dict><key>aliases</key><array>" +
           (alias ? std::string("<string>") + alias + "</string>" : std::string()) +
           "</array><key>spriteOffset</key><string>" + offset + "</string><key>spriteSize</key><string>" + size +
           "</string><key>spriteSourceSize</key><string>" + source + "</string><key>textureRect</key><string>" + rect +
           "</string><key>textureRotated</key>" + (rotated ? "<true/>" : "<false/>") + "</dict>";
}

// A plain frame, a trimmed one (12x12 original, 8x6 kept, moved right and down) and a rotated one
// (6x4 sprite stored as 4x6 at x 20).
const std::string kFormat2 =
    plist(frame2("plain.png", "{{0,0},{10,20}}", "{0,0}", false, "{10,20}") +
              frame2("trim.png", "{{10,0},{8,6}}", "{1,-2}", false, "{12,12}") +
              frame2("rot.png", "{{20,0},{6,4}}", "{0,0}", true, "{6,4}"),
          "<key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string>");
const std::string kFormat3 =
    plist(frame3("plain.png", "{{0,0},{10,20}}", "{10,20}", "{0,0}", false, "{10,20}", "plain_alias.png") +
              frame3("trim.png", "{{10,0},{8,6}}", "{8,6}", "{1,-2}", false, "{12,12}") +
              frame3("rot.png", "{{20,0},{6,4}}", "{6,4}", "{0,0}", true, "{6,4}"),
          "<key>format</key><integer>3</integer><key>textureFileName</key><string>sheet.png</string>");

struct FrameCacheTest : media_test::HostTest {
    Ref<Texture> texture = Texture::createWithPixels(32, 32, media_test::solid(32, 32, 1, 2, 3), "sheet.png");
    FrameCache& frames() { return host->stage().getFrameCache(); }
};

TEST_F(FrameCacheTest, BothFormatsGiveTheSameFramesAndTurnedOrTrimmedOnesComeUpright) {
    // Turned and trimmed frames are copied upright and whole into a strip below the picture's own
    // pixels (one transparent pixel around each); plain frames stay where they are.
    struct Expect {
        const char* name;
        Rect rect;
        Size original;
    };
    const Expect expected[] = {
        {"plain.png", Rect(0, 0, 10, 20), Size(10, 20)},
        {"trim.png", Rect(1, 33, 12, 12), Size(12, 12)},
        {"rot.png", Rect(14, 33, 6, 4), Size(6, 4)},
    };
    for (const std::string* text : {&kFormat2, &kFormat3}) {
        SCOPED_TRACE(text == &kFormat2 ? "format 2" : "format 3");
        frames().removeAll();
        ASSERT_TRUE(frames().addSpriteFramesWithData(*text, texture));
        const Texture* grown = frames().getSpriteFrameByName("plain.png")->getTexture();
        ASSERT_NE(grown, texture.get());
        EXPECT_EQ(grown->getWidth(), 32);
        EXPECT_EQ(grown->getHeight(), 46);
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.name);
            SpriteFrame* f = frames().getSpriteFrameByName(e.name);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->getRect(), e.rect);
            EXPECT_FALSE(f->isRotated());
            EXPECT_EQ(f->getOffset(), Vec2(0, 0));
            EXPECT_EQ(f->getOriginalSize(), e.original);
            EXPECT_EQ(f->getTexture(), grown);
            EXPECT_EQ(f->getName(), e.name);
        }
        // The trimmed frame's kept 8 x 6 sits at (3, 5) of its 12 x 12 (right 1, down 2 of centre).
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 3, 33 + 5)[0], 1);
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 10, 33 + 10)[0], 1);
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 2, 33 + 5)[3], 0);
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 3, 33 + 4)[3], 0);
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 11, 33 + 10)[3], 0);
        EXPECT_EQ(media_test::pixelAt(*grown, 1 + 10, 33 + 11)[3], 0);
    }
    // Format 3 aliases name the same frame.
    EXPECT_EQ(frames().getSpriteFrameByName("plain_alias.png"), frames().getSpriteFrameByName("plain.png"));
    EXPECT_EQ(frames().size(), 4u);
}

// More moved frames than one row of the strip holds: a trimmed one, one trimmed only in height (too
// wide for the rest of the first row) and a turned one. Each comes upright and whole, and keeps a
// transparent pixel to every side, to the next row and to the picture's edges alike.
TEST_F(FrameCacheTest, TheUprightStripPadsEveryFrameAcrossItsRows) {
    const std::string text =
        plist(frame3("trim.png", "{{10,0},{8,6}}", "{8,6}", "{1,-2}", false, "{12,12}") +
                  frame3("short.png", "{{0,10},{18,6}}", "{18,6}", "{0,0}", false, "{18,10}") +
                  frame3("rot.png", "{{20,0},{6,4}}", "{6,4}", "{0,0}", true, "{6,4}"),
              "<key>format</key><integer>3</integer><key>textureFileName</key><string>sheet.png</string>");
    ASSERT_TRUE(frames().addSpriteFramesWithData(text, texture));
    const char* names[] = {"trim.png", "short.png", "rot.png"};
    const Texture* grown = frames().getSpriteFrameByName("trim.png")->getTexture();
    std::vector<Rect> placed;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SpriteFrame* f = frames().getSpriteFrameByName(name);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->isRotated());
        EXPECT_EQ(f->getOffset(), Vec2(0, 0));
        EXPECT_EQ(f->getRect().size, f->getOriginalSize()) << "whole, as the frame was before its trim";
        EXPECT_EQ(f->getTexture(), grown);
        const Rect r = f->getRect();
        EXPECT_GE(r.getMinX(), 1.f);
        EXPECT_GE(r.getMinY(), float(texture->getHeight() + 1)) << "below the picture's own pixels";
        EXPECT_LE(r.getMaxX(), float(grown->getWidth() - 1));
        EXPECT_LE(r.getMaxY(), float(grown->getHeight() - 1));
        placed.push_back(r);
    }
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Rect &a = placed[i], &b = placed[j];
            const float gap = std::max(std::max(a.getMinX() - b.getMaxX(), b.getMinX() - a.getMaxX()),
                                       std::max(a.getMinY() - b.getMaxY(), b.getMinY() - a.getMaxY()));
            EXPECT_GE(gap, 1.f) << names[i] << " and " << names[j];
        }
    EXPECT_NE(placed[0].getMinY(), placed[1].getMinY()) << "the strip took a second row";
}

TEST_F(FrameCacheTest, RefusesBrokenAtlasesWithALogLine) {
    const std::string cases[] = {
        "<plist><dict><key>frames</key>",  // not XML
        "<plist><array/></plist>",         // no dict
        plist(frame2("a.png", "{{0,0},{1,1}}", "{0,0}", false, "{1,1}"),
              "<key>format</key><integer>7</integer>"),                                      // unknown format
        plist("<key>b.png</key><dict><key>frame</key><string>{{0,0}}</string></dict>", ""),  // bad rect
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(frames().addSpriteFramesWithData(text, texture));
        EXPECT_EQ(media_test::logLinesNaming("atlas"), 1);
    }
    EXPECT_EQ(frames().size(), 0u);
    EXPECT_FALSE(frames().addSpriteFramesWithFile("missing.plist"));
    EXPECT_EQ(media_test::logLinesNaming("'missing.plist'"), 1);
    // Every sprite made of a missing frame asks again: the name is reported once, not once a sprite.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames().getSpriteFrameByName("nothing.png"), nullptr);
    EXPECT_EQ(media_test::logLinesNaming("'nothing.png'"), 1);
}

// An atlas's picture must be one of the game's resources: a name that climbs out of them, or an
// absolute one, is refused with one line (the file is never opened) and the frames use a placeholder.
TEST_F(FrameCacheTest, PictureNamedOutsideTheResourcesIsRefused) {
    std::ofstream(res.path() + "/inside.png") << "x";  // not a picture: refused later, for that reason
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"../../../../etc/passwd", true}, {"/dev/zero", true}, {"sub/../../x.png", true},
                 {"..\\..\\x.png", true},          {"C:/x.png", true},  {"inside.png", false},
                 {"dir/in..side.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(res.path() + "/a.plist")
            << plist(frame2("f.png", "{{0,0},{4,4}}", "{0,0}", false, "{4,4}"),
                     std::string("<key>format</key><integer>2</integer><key>textureFileName</key><string>") + c.name +
                         "</string>");
        engine::Log::take();
        EXPECT_TRUE(frames().addSpriteFramesWithFile("a.plist"));
        const auto lines = engine::Log::take();
        int refused = 0;
        for (const auto& l : lines) refused += l.find("outside the game's resources") != std::string::npos;
        EXPECT_EQ(refused, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(lines.size(), 1u);
        }
        SpriteFrame* f = frames().getSpriteFrameByName("f.png");
        ASSERT_NE(f, nullptr);
        if (c.refused) {
            EXPECT_TRUE(f->getTexture()->isPlaceholder());
        }
        frames().removeAll();
    }
}

// Frames no picture could hold are logged by name and left out; the good ones next to them stay.
TEST_F(FrameCacheTest, FramesOutOfRangeAreLoggedAndLeftOut) {
    const char* bad[][2] = {
        {"negative.png", "{{-1,0},{4,4}}"}, {"huge.png", "{{0,0},{100000,4}}"}, {"inf.png", "{{0,0},{1e40,4}}"},
        {"outside.png", "{{30,0},{8,8}}"},  {"below.png", "{{0,30},{4,4}}"},
    };
    std::string atlas = frame2("good.png", "{{0,0},{10,20}}", "{0,0}", false, "{10,20}");
    for (const auto& b : bad) atlas += frame2(b[0], b[1], "{0,0}", false, "{4,4}");
    atlas += frame2("turned.png", "{{28,0},{8,4}}", "{0,0}", true, "{8,4}");  // 4 wide, 8 high in the picture
    engine::Log::take();
    ASSERT_TRUE(frames().addSpriteFramesWithData(plist(atlas, "<key>format</key><integer>2</integer>"), texture));
    const std::vector<std::string> lines = engine::Log::take();
    EXPECT_TRUE(frames().hasFrame("good.png"));
    EXPECT_TRUE(frames().hasFrame("turned.png"));
    for (const auto& b : bad) {
        EXPECT_FALSE(frames().hasFrame(b[0])) << b[0];
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(std::string("'") + b[0] + "'") != std::string::npos; }),
                  1)
            << b[0];
    }
}

TEST_F(FrameCacheTest, FileLoadsTheTextureUnderTheMetadataName) {
    media_test::writeFile(res.file("sheet.plist"), kFormat2);
    ASSERT_TRUE(media_test::writePng(res.file("sheet.png"), 32, 32, media_test::solid(32, 32, 9, 9, 9)));
    ASSERT_TRUE(frames().addSpriteFramesWithFile("sheet.plist"));
    SpriteFrame* f = frames().getSpriteFrameByName("trim.png");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->getTexture(), nullptr);
    EXPECT_FALSE(f->getTexture()->isPlaceholder());
    EXPECT_EQ(f->getTexture(), host->stage().getTextureCache().getTextureForKey("sheet.png"));
    auto batch = BatchNode::create("sheet.png");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->getTexture(), f->getTexture());
    // Loaded again (every menu visit does): the grown picture is kept, not grown once more.
    const Texture* grown = f->getTexture();
    const int height = grown->getHeight();
    ASSERT_TRUE(frames().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(host->stage().getTextureCache().getTextureForKey("sheet.png"), grown);
    EXPECT_EQ(grown->getHeight(), height);
    EXPECT_EQ(frames().getSpriteFrameByName("rot.png")->getTexture(), grown);
}

TEST_F(FrameCacheTest, MissingAtlasPictureStillGivesFramesOverAPlaceholder) {
    media_test::writeFile(res.file("sheet.plist"), kFormat3);
    ASSERT_TRUE(frames().addSpriteFramesWithFile("sheet.plist"));
    EXPECT_EQ(media_test::logLinesNaming("'sheet.png'"), 1);
    SpriteFrame* f = frames().getSpriteFrameByName("rot.png");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->getTexture()->isPlaceholder());
}

}  // namespace

namespace {

// The game's own atlas: every frame lies inside its picture (rotated frames turned).
TEST(FrameCacheResources, GameAtlasFramesLieInsideItsPicture) {
    platform::headless::HeadlessConfig c;
    c.resources = ZORVANE_RESOURCES;
    c.realText = false;
    platform::headless::HeadlessHost host(c);
    FrameCache& frames = host.stage().getFrameCache();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("shoot.plist"));
    ASSERT_GT(frames.size(), 0u);
    Texture* tex = host.stage().getTextureCache().getTextureForKey("shoot.png");
    ASSERT_NE(tex, nullptr);
    ASSERT_FALSE(tex->isPlaceholder());
    std::string text = media_test::readFile(std::string(ZORVANE_RESOURCES) + "/shoot.plist");
    size_t checked = 0;
    for (size_t at = text.find("<key>"); at != std::string::npos; at = text.find("<key>", at + 1)) {
        size_t end = text.find("</key>", at);
        std::string name = text.substr(at + 5, end - at - 5);
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0 || !frames.hasFrame(name)) continue;
        SpriteFrame* f = frames.getSpriteFrameByName(name);
        const Rect& r = f->getRect();
        float w = f->isRotated() ? r.size.height : r.size.width;
        float h = f->isRotated() ? r.size.width : r.size.height;
        EXPECT_GE(r.origin.x, 0) << name;
        EXPECT_GE(r.origin.y, 0) << name;
        EXPECT_LE(r.origin.x + w, tex->getWidth()) << name;
        EXPECT_LE(r.origin.y + h, tex->getHeight()) << name;
        EXPECT_GE(f->getOriginalSize().width, r.size.width) << name;
        EXPECT_GE(f->getOriginalSize().height, r.size.height) << name;
        ++checked;
    }
    EXPECT_EQ(checked, frames.size());
}

}  // namespace
