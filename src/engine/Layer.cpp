/*
 * Builds the window-sized nodes that hold other content: scenes, plain layers and layers filled
 * with one colour. Each init runs the base init first and then takes the size from the current
 * stage, once, so a later change of window size is not followed here.
 */
#include "engine/Layer.h"

#include "engine/DrawList.h"
#include "engine/Stage.h"

namespace engine {

namespace {
Size windowSize() {
    Stage* stage = Stage::current();
    // Without a stage the design size stands in, so these nodes can still be created.
    return stage ? stage->getWinSize() : Size(kDesignWidth, kDesignHeight);
}

// Full-window containers: the position places the origin.
void initContainer(Node& n) {
    n.setIgnoreAnchorPointForPosition(true);
    n.setAnchorPoint({0.5f, 0.5f});
    n.setContentSize(windowSize());
}
}  // namespace

Ref<Scene> Scene::create() { return engine::create<Scene>(); }

Ref<Scene> Scene::createWith(Ref<Node> content) {
    auto scene = create();
    if (scene && content) scene->addChild(content);
    return scene;
}

bool Scene::init() {
    if (!Node::init()) return false;
    initContainer(*this);
    return true;
}

Ref<Layer> Layer::create() { return engine::create<Layer>(); }

bool Layer::init() {
    if (!Node::init()) return false;
    initContainer(*this);
    return true;
}

Ref<ColorLayer> ColorLayer::create(const Color4B& color) {
    Ref<ColorLayer> layer(new ColorLayer());
    if (!layer->initWithColor(color)) return {};
    return layer;
}

bool ColorLayer::initWithColor(const Color4B& color) {
    if (!Layer::init()) return false;
    fill_ = color;
    return true;
}

void ColorLayer::draw(DrawList& out, const Affine& toWorld, float opacity) const {
    const float alpha = float(fill_.a) * opacity;
    if (alpha <= 0.f) return;
    // Adding 0.5 before the cast rounds to nearest: a fill alpha of 255 at opacity 0.5 gives 127.5
    // and is drawn as 128.
    out.addSolidRect(toWorld, getContentSize(), Color4B(fill_.r, fill_.g, fill_.b, uint8_t(alpha + 0.5f)));
}

}  // namespace engine
