#include "engine/Layer.h"

#include "engine/DrawList.h"
#include "engine/Stage.h"

namespace engine {

namespace {
Size windowSize() {
    Stage* stage = Stage::current();
    return stage ? stage->getWinSize() : Size(540, 960);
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
    const Size& s = getContentSize();
    const Color4B c(fill_.r, fill_.g, fill_.b, uint8_t(alpha + 0.5f));
    const Vec2 corners[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
    DrawQuad q{};
    q.texture = nullptr;
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toWorld.apply(corners[i]);
        q.v[i] = DrawVertex{p.x, p.y, 0.f, 0.f, c};
    }
    out.add(q);
}

}  // namespace engine
