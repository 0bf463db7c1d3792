#pragma once
// Sprites from an image file or a named atlas frame, and the batch node that groups sprites of one
// texture. A missing picture or frame gives a placeholder sprite (logged), never a crash.
#include <string>

#include "engine/Node.h"

namespace engine {

class SpriteFrame;
class Texture;

class Sprite : public Node {
public:
    static Ref<Sprite> create(const std::string& imageFile);
    static Ref<Sprite> createWithSpriteFrameName(const std::string& frameName);
    static Ref<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    bool initWithFrame(SpriteFrame* frame);

    void setSpriteFrame(SpriteFrame* frame);  // keeps the content size in line with the frame
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const;
    // The image file or frame name the sprite was made from (for tests and the driver).
    const std::string& getSourceName() const { return source_; }
    // Name of the frame now shown (changes while an animation runs).
    const std::string& getFrameName() const;

    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;

public:
    Sprite() = default;

protected:
    Ref<SpriteFrame> frame_;
    std::string source_;
};

class BatchNode : public Node {
public:
    // Over the texture cached under this name; capacity is a hint.
    static Ref<BatchNode> create(const std::string& textureKey, int capacity = 29);
    using Node::init;  // the plain one stays callable beside this one
    bool init(const std::string& textureKey, int capacity);
    Texture* getTexture() const { return texture_.get(); }
    // Children must be sprites of the batch's texture; others are still drawn, and the first is
    // logged (a missing frame makes every sprite of it one: a line per bullet would flood the log).
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;

public:
    BatchNode() = default;

protected:
    Ref<Texture> texture_;

private:
    bool strangerLogged_ = false;
};

}  // namespace engine
