/*
 * Draws text in two ways: as one quad holding a whole rasterised string, or as one quad per
 * character cut from a strip image. Setting the string fixes the content size, and for rasterised
 * text also builds the texture; draw then just places quads in local coordinates with y up, tinted
 * by the node's colour and the opacity passed in. Both kinds draw nothing while they have no
 * texture.
 */
#include "engine/Label.h"

#include <cmath>

#include "engine/DrawList.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/TextRasterizer.h"
#include "engine/Texture.h"

namespace engine {

namespace {

// Clamped before the cast, because converting a float outside 0 to 255 to uint8_t is undefined. An
// opacity of 0.5 gives 127.5, which rounds to 128.
uint8_t alphaOf(float opacity) {
    float a = std::round(opacity * 255.f);
    return uint8_t(a < 0 ? 0 : (a > 255 ? 255 : a));
}

// One textured quad over the local rectangle (x0, y0)-(x1, y1), texture rows from the top.
void addQuad(DrawList& out, const Texture* tex, const Affine& toWorld, Color4B color, float x0, float y0, float x1,
             float y1, float u0, float vTop, float u1, float vBottom) {
    // Corners run from bottom left through bottom right to top right and top left. Local y points
    // up while texture rows run down, so the lower edge y0 takes vBottom; swapping the two would
    // turn the picture upside down.
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float u[4] = {u0, u1, u1, u0}, v[4] = {vBottom, vBottom, vTop, vTop};
    out.addQuad(tex, toWorld, color, corners, u, v);
}

}  // namespace

// --- TextLabel ------------------------------------------------------------------------

Ref<TextLabel> TextLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                                 const Size& dimensions, TextHAlign h, TextVAlign v) {
    return engine::create<TextLabel>(text, fontName, fontSize, dimensions, h, v);
}

bool TextLabel::init(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                     TextHAlign h, TextVAlign v) {
    if (!Node::init()) return false;
    text_ = text;
    fontName_ = fontName;
    fontSize_ = fontSize;
    dimensions_ = dimensions;
    hAlign_ = h;
    vAlign_ = v;
    render();
    return true;
}

void TextLabel::setString(const std::string& text) {
    // Unchanged text is skipped only if it already has a texture or is empty, so a label whose
    // earlier render gave no picture tries again.
    if (text == text_ && (texture_ || text.empty())) return;
    text_ = text;
    render();
}

void TextLabel::render() {
    TextBitmap bitmap;
    scale_ = 1.f;
    if (Stage* stage = Stage::current()) {
        // Glyphs at output resolution; the label keeps its size in points.
        scale_ = stage->getContentScale();
        // A font size of 20 at content scale 2 is rasterised at 40; a bitmap 101 pixels wide then
        // measures 50.5 points, and an automatic width rounds that up to 51.
        bitmap = stage->getTextRasterizer().render(text_, fontName_, fontSize_ * scale_);
    }
    texture_ = nullptr;
    // The pixel buffer must match the stated size, four bytes per pixel; otherwise the label stays
    // without a texture. Only the pixels are moved out, so the bitmap's width and height still
    // serve the size calculation below.
    if (bitmap.width > 0 && bitmap.height > 0 &&
        bitmap.rgba.size() == size_t(bitmap.width) * size_t(bitmap.height) * 4) {
        texture_ = Texture::createWithPixels(bitmap.width, bitmap.height, std::move(bitmap.rgba), "text:" + text_);
    }
    // A zero dimension follows the text on that axis.
    Size s(dimensions_.width > 0 ? dimensions_.width : std::ceil(float(bitmap.width) / scale_),
           dimensions_.height > 0 ? dimensions_.height : std::ceil(float(bitmap.height) / scale_));
    setContentSize(s);
}

void TextLabel::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    if (!texture_) return;
    const Size& box = getContentSize();
    float w = float(texture_->getWidth()) / scale_, h = float(texture_->getHeight()) / scale_;
    float x = 0, y = 0;
    switch (hAlign_) {
        case TextHAlign::Left: x = 0; break;
        // Rounded down to a whole point: a box of 101 and text of 50 give 25, not 25.5. Text wider
        // than its box gets a negative x and overhangs on both sides.
        case TextHAlign::Center: x = std::floor((box.width - w) / 2); break;
        case TextHAlign::Right: x = box.width - w; break;
    }
    switch (vAlign_) {
        case TextVAlign::Top: y = box.height - h; break;
        case TextVAlign::Center: y = std::floor((box.height - h) / 2); break;
        case TextVAlign::Bottom: y = 0; break;
    }
    const Color3B& c = getColor();
    addQuad(out, texture_.get(), toWorld, Color4B(c.r, c.g, c.b, alphaOf(opacity)), x, y, x + w, y + h, 0, 0, 1, 1);
}

// --- DigitLabel -----------------------------------------------------------------------

Ref<DigitLabel> DigitLabel::create(const std::string& text, const std::string& imageFile, int glyphWidth,
                                   int glyphHeight, char firstChar) {
    return engine::create<DigitLabel>(text, imageFile, glyphWidth, glyphHeight, firstChar);
}

bool DigitLabel::init(const std::string& text, const std::string& imageFile, int glyphWidth, int glyphHeight,
                      char firstChar) {
    // Draw divides the texture size by the glyph size, so zero or negative cells are refused here.
    if (!Node::init() || glyphWidth <= 0 || glyphHeight <= 0) return false;
    imageFile_ = imageFile;
    glyphW_ = glyphWidth;
    glyphH_ = glyphHeight;
    first_ = firstChar;
    if (Stage* stage = Stage::current())
        texture_ = stage->getTextureCache().addImage(imageFile);
    else
        logError("cannot load image '%s' (no stage)", imageFile.c_str());
    // Must come after the glyph sizes are stored, since the content size is computed from them.
    setString(text);
    return true;
}

void DigitLabel::setString(const std::string& text) {
    text_ = text;
    // The length counts bytes, so a character of several bytes in UTF-8 takes as many cells.
    setContentSize(Size(float(text_.size()) * float(glyphW_), float(glyphH_)));
}

void DigitLabel::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    if (!texture_ || texture_->getWidth() <= 0 || texture_->getHeight() <= 0) return;
    const Color3B& c = getColor();
    Color4B color(c.r, c.g, c.b, alphaOf(opacity));
    float tw = float(texture_->getWidth()), th = float(texture_->getHeight());
    // Whole cells only: integer division leaves out a partial column or row at the strip's right
    // or bottom edge.
    int perRow = texture_->getWidth() / glyphW_;
    int rows = texture_->getHeight() / glyphH_;
    for (size_t i = 0; i < text_.size(); ++i) {
        float x0 = float(i) * float(glyphW_), x1 = x0 + float(glyphW_);
        if (texture_->isPlaceholder()) {
            // Every cell shows the whole checker, so the missing strip is plain to see.
            addQuad(out, texture_.get(), toWorld, color, x0, 0, x1, float(glyphH_), 0, 0, 1, 1);
            continue;
        }
        // Compared as unsigned so that bytes above 127 count upwards instead of turning negative
        // where char is signed.
        int k = int(static_cast<unsigned char>(text_[i])) - int(static_cast<unsigned char>(first_));
        if (k < 0 || k >= perRow * rows) continue;  // not in the strip: a blank cell
        // With 5 cells per row and '0' first, '7' gives k = 7, so column 2 of row 1; for cells of
        // 10 by 16 its top left pixel is (20, 16).
        int col = k % perRow, row = k / perRow;
        float px = float(col * glyphW_), py = float(row * glyphH_);
        addQuad(out, texture_.get(), toWorld, color, x0, 0, x1, float(glyphH_), px / tw, py / th, (px + glyphW_) / tw,
                (py + glyphH_) / th);
    }
}

}  // namespace engine
