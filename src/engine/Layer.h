#pragma once
// Full-window containers: Scene (the root the stage runs), Layer, and ColorLayer (filled with one
// RGBA colour). Their position places their origin; their content size is the window size.
#include "engine/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Ref<Scene> create();
    // A new scene holding `content` as its only child (a scene without it when it is empty).
    static Ref<Scene> createWith(Ref<Node> content);
    bool init() override;

public:
    Scene() = default;
};

class Layer : public Node {
public:
    static Ref<Layer> create();
    bool init() override;

public:
    Layer() = default;
};

class ColorLayer : public Layer {
public:
    static Ref<ColorLayer> create(const Color4B& color);
    virtual bool initWithColor(const Color4B& color);
    const Color4B& getFillColor() const { return fill_; }
    void draw(DrawList& out, const Affine& toWorld, float opacity) const override;

public:
    ColorLayer() = default;

protected:
    Color4B fill_{0, 0, 0, 0};
};

}  // namespace engine
