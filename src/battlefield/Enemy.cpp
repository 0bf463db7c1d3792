#include "battlefield/Enemy.h"

// The node initialiser is not run: an enemy is a bare holder until bound.
engine::Ref<Enemy> Enemy::create() { return engine::Ref<Enemy>(new Enemy()); }

void Enemy::bindSprite(engine::Sprite* picture, int lifePoints) {
    sprite = picture;
    life = lifePoints;
    if (sprite) addChild(sprite);
}

// In the enemy layer's space, as the bullets' and carriers' boxes are in theirs: those layers all sit
// at the battle's origin, so every hit is tested in the battle's own space, wherever a transition
// has moved the scene.
engine::Rect Enemy::getBoundingBox() const {
    const engine::Affine toParent = getNodeToParentTransform();
    if (!sprite) return engine::Rect(toParent.apply({0, 0}), engine::Size());
    const engine::Rect r = sprite->getBoundingBox();
    return engine::Rect(toParent.apply(r.origin), r.size);
}
