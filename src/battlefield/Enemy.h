#pragma once
// One enemy plane: a node holding its centred picture and its remaining life.
#include "engine/Node.h"
#include "engine/Sprite.h"

class Enemy : public engine::Node {
public:
    // An empty enemy: no picture, life 0.
    static engine::Ref<Enemy> create();

    void bindSprite(engine::Sprite* sprite, int life);
    engine::Sprite* getSprite() const { return sprite; }
    int getLife() const { return life; }
    // Never clamped: life may reach 0 or go below.
    void lostLife(int n) { life -= n; }
    // The picture's full box in the enemy layer's space (the battle's own).
    engine::Rect getBoundingBox() const override;

    engine::Sprite* sprite = nullptr;
    int life = 0;
};
