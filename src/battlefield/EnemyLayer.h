#pragma once
// Enemy waves: spawns enemies of three kinds above the window, sends each straight down in a random
// column, keeps the live ones of each kind in their array, explodes them (releasing bonus stars in
// the classic battle) and takes them away. An enemy is in its kind's array exactly while it is a
// child of the layer; every removal takes it out of both in one step.
#include "engine/Layer.h"
#include "engine/Random.h"
#include "engine/ObjectArray.h"
#include "engine/Sprite.h"

#include "battlefield/Enemy.h"

class EnemyLayer : public engine::Layer {
public:
    static engine::Ref<EnemyLayer> create();
    bool init() override;
    // The battle's generators: `rules` for what changes the battle (columns, crossing times),
    // `effects` for what only shows (the bonus stars' scatter). A layer made on its own draws both
    // from the game's generator.
    void useGenerators(engine::Random& rules, engine::Random& effects) {
        rules_ = &rules;
        effects_ = &effects;
    }

    void addEnemy1(float dt);
    void addEnemy2(float dt);
    void addEnemy3(float dt);
    void enemy1MoveFinished(engine::Node* node);
    void enemy2MoveFinished(engine::Node* node);
    void enemy3MoveFinished(engine::Node* node);
    // End call-backs of the explosions; data is the enemy (null does nothing).
    void removeEnemy1(engine::Node* node, void* data);
    void removeEnemy2(engine::Node* node, void* data);
    void removeEnemy3(engine::Node* node, void* data);
    // The bomb: explode every enemy of the kind whose life is above 0.
    void removeAllEnemy1();
    void removeAllEnemy2();
    void removeAllEnemy3();
    void removeAllEnemy();
    // Take live enemies away at once, without explosion. removeAllEnemyNow3 takes the live kind-2
    // enemies and leaves the big ones (and enemies3) untouched: callers walk enemies3 meanwhile.
    void removeAllEnemyNow1();
    void removeAllEnemyNow2();
    void removeAllEnemyNow3();

    void enemy1Blowup(Enemy* enemy);
    void enemy2Blowup(Enemy* enemy);
    void enemy3Blowup(Enemy* enemy);
    void createEnemy1BlowupAnimation();
    void createEnemy2BlowupAnimation();
    void createEnemy3BlowupAnimation();
    void starsJump(int n);
    void addStar(float dt);
    void starFinised(engine::Node* star);

    engine::BatchNode* starBatch = nullptr;
    engine::ObjectArray<Enemy> enemies1;
    engine::ObjectArray<Enemy> enemies2;
    engine::ObjectArray<Enemy> enemies3;
    engine::ObjectArray<engine::Sprite> stars;
    engine::Vec2 lastBlowupPos;

private:
    void spawn(const char* picture, const char* secondFrame, int life, float minTime, float maxTime,
               engine::ObjectArray<Enemy>& enemies, void (EnemyLayer::*moveFinished)(engine::Node*));
    void takeAway(engine::ObjectArray<Enemy>& enemies, const engine::Node* node);
    void takeAwayLive(engine::ObjectArray<Enemy>& enemies);
    void blowup(Enemy* enemy, engine::ObjectArray<Enemy>& enemies, void (EnemyLayer::*buildAnimation)(),
                const char* animationName, void (EnemyLayer::*removal)(engine::Node*, void*), int starCount);

private:
    engine::Random* rules_ = &engine::gameRandom();
    engine::Random* effects_ = &engine::gameRandom();
};
