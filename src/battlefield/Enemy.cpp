#include "battlefield/Enemy.h"

// The node initialiser is not run: an enemy is a bare holder until bound.
engine::Ref<Enemy> Enemy::create() { return engine::Ref<Enemy>(new Enemy()); }

void Enemy::bindSprite(engine::Sprite* picture, int lifePoints) {
    sprite = picture;
    life = lifePoints;
    if (sprite) addChild(sprite);
}

engine::Rect Enemy::getBoundingBox() const {
    if (!sprite) return engine::Rect(convertToWorldSpace({0, 0}), engine::Size());
    const engine::Rect r = sprite->getBoundingBox();
    return engine::Rect(convertToWorldSpace(r.origin), r.size);
}
