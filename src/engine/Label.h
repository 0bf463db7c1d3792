#pragma once
// Text in the game's font (rasterised by the platform's TextRasterizer) and digit-strip labels
// drawn from an image of equal glyph cells.
#include <string>

#include "engine/Node.h"

namespace engine {

class Texture;

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

class TextLabel : public Node {
public:
    // fontName empty means the game's font (kTextFont).
    static Ref<TextLabel> create(const std::string& text, const std::string& fontName, float fontSize,
                                 const Size& dimensions = Size(), TextHAlign h = TextHAlign::Center,
                                 TextVAlign v = TextVAlign::Top);
    using Node::init;  // the plain one stays callable beside this one
    bool init(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
              TextHAlign h, TextVAlign v);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    float getFontSize() const { return fontSize_; }
    // The text colour (tints the white glyphs).
    void setTextColor(const Color3B& c) { setColor(c); }
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;

    TextLabel() = default;

private:
    void render();
    std::string text_, fontName_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlign hAlign_ = TextHAlign::Center;
    TextVAlign vAlign_ = TextVAlign::Top;
    Ref<Texture> texture_;
    float scale_ = 1.f;  // texture pixels per point
};

// Characters are cells of the strip: cell i holds character firstChar + i. The content size is
// the unscaled size: length x glyphWidth by glyphHeight.
class DigitLabel : public Node {
public:
    static Ref<DigitLabel> create(const std::string& text, const std::string& imageFile, int glyphWidth,
                                  int glyphHeight, char firstChar);
    using Node::init;  // the plain one stays callable beside this one
    bool init(const std::string& text, const std::string& imageFile, int glyphWidth, int glyphHeight, char firstChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& getImageFile() const { return imageFile_; }
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;

    DigitLabel() = default;

private:
    std::string text_, imageFile_;
    Ref<Texture> texture_;
    int glyphW_ = 0, glyphH_ = 0;
    char first_ = '0';
};

}  // namespace engine
